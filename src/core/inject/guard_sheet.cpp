#include "core/inject/guard_sheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mirevo::inject {

namespace {

// A number, or text that is wholly a number (a hand-edited settings file may hold "20").
double numberOf(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return NAN;
  const std::string& s = v.get_ref<const std::string&>();
  std::size_t used = 0;
  try {
    const double d = std::stod(s, &used);
    return used == s.size() ? d : NAN;
  } catch (...) {
    return NAN;
  }
}

void replaceAll(std::string& text, std::string_view token, const std::string& with) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size()))
    text.replace(at, token.size(), with);
}

}  // namespace

GuardLook guardLook(const nlohmann::json& settings) {
  GuardLook look;
  if (!settings.is_object()) return look;
  if (auto it = settings.find("blurAmount"); it != settings.end()) {
    const double px = numberOf(*it);
    if (std::isfinite(px) && px != 0) look.blurPx = static_cast<int>(std::lround(std::clamp(px, 8.0, 60.0)));
  }
  if (auto it = settings.find("cover"); it != settings.end() && it->is_string()) look.solid = *it == "solid";
  return look;
}

std::string guardSheet(std::string_view templateText, const GuardLook& look) {
  std::string sheet(templateText);
  if (sheet.empty()) return sheet;
  const std::string blur = "blur(" + std::to_string(look.blurPx) + "px)" + (look.solid ? " brightness(0)" : "");
  replaceAll(sheet, "__PENDING_FILTER__", blur + " saturate(.75)");
  replaceAll(sheet, "__HIDDEN_FILTER__", blur + " grayscale(.65) brightness(.82)");
  return sheet;
}

}  // namespace mirevo::inject
