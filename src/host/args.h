#pragma once
// Reading command arguments: a value of the wrong type reads as empty, false or absent,
// never as an error.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace mirevo::host {

inline std::string argString(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return {};
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline bool argBool(const nlohmann::json& args, const char* key, bool fallback = false) {
  if (!args.is_object()) return fallback;
  auto it = args.find(key);
  if (it == args.end()) return fallback;
  return it->is_boolean() ? it->get<bool>() : false;
}

inline std::optional<double> argNumber(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

inline nlohmann::json argValue(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nlohmann::json(nullptr) : *it;
}

}  // namespace mirevo::host
