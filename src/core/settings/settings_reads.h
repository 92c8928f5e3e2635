#pragma once
// Typed reads of the settings record (one JSON object, keys in byte order). A value of the
// wrong type, or a missing key, reads as the fallback: false, "", an empty list or 0.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::settings {

using Record = nlohmann::json;

bool readSwitch(const Record& record, std::string_view key);
std::string readText(const Record& record, std::string_view key);
std::vector<std::string> readTextList(const Record& record, std::string_view key);
double readNumber(const Record& record, std::string_view key);

}  // namespace mirevo::settings
