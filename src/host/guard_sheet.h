#pragma once
// The floor of picture screening in every tab: the user-level sheet for the cover look the
// settings ask for (blur strength, solid cover). A tab gets the current sheet when it is
// made; when a settings change alters the look, the browser gives the new sheet to every
// open tab, and their documents are restyled at once.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/inject/guard_sheet.h"

namespace mirevo::host {

class GuardSheet {
 public:
  // `templateText`: the embedded sheet; empty for browsers without page scripts.
  explicit GuardSheet(std::string templateText) : template_(std::move(templateText)) {}

  // Reads the look from the settings; true when the sheets changed.
  bool update(const nlohmann::json& settings) {
    const inject::GuardLook look = inject::guardLook(settings);
    if (made_ && look == look_) return false;
    made_ = true;
    look_ = look;
    sheets_.clear();
    if (std::string sheet = inject::guardSheet(template_, look); !sheet.empty()) sheets_.push_back(std::move(sheet));
    return true;
  }

  // What a tab is given: none without a template.
  const std::vector<std::string>& sheets() const { return sheets_; }

 private:
  std::string template_;
  bool made_ = false;
  inject::GuardLook look_;
  std::vector<std::string> sheets_;
};

}  // namespace mirevo::host
