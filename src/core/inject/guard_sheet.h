#pragma once
// The user-level sheet under picture screening (inject/guard.css): every picture stays
// covered until the screening script has judged it. The embedded sheet is a template for one
// look; the look comes from the settings (cover and blur strength) and is filled in here, so
// a tab parses only the rules of the look in use.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirevo::inject {

struct GuardLook {
  int blurPx = 28;     // 8..60, as the screening script blurs
  bool solid = false;  // "solid" cover: the blurred picture is also darkened to black
  bool operator==(const GuardLook&) const = default;
};

// The look the settings record asks for, read as the screening script reads it: a blur
// strength that is missing, zero or not a number is the default 28 px, others are held to 8..60.
GuardLook guardLook(const nlohmann::json& settings);

// `templateText` with the look's filters filled in; empty when the template is empty.
std::string guardSheet(std::string_view templateText, const GuardLook& look);

}  // namespace mirevo::inject
