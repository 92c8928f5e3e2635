#include "core/settings/settings_reads.h"

namespace mirevo::settings {
namespace {
const Record* member(const Record& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}
}  // namespace

bool readSwitch(const Record& record, std::string_view key) {
  const Record* v = member(record, key);
  return v && v->is_boolean() && v->get<bool>();
}

std::string readText(const Record& record, std::string_view key) {
  const Record* v = member(record, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::vector<std::string> readTextList(const Record& record, std::string_view key) {
  std::vector<std::string> out;
  const Record* v = member(record, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

double readNumber(const Record& record, std::string_view key) {
  const Record* v = member(record, key);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

}  // namespace mirevo::settings
