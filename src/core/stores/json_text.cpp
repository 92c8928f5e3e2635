#include "core/stores/json_text.h"

#include <set>
#include <utility>
#include <vector>

namespace mirevo::stores {
namespace {

using json = nlohmann::json;

// A first pass over the text that only checks what nlohmann's parser does not: the depth
// and repeated member names. It keeps no values, so it is linear in the text.
class Validator final : public nlohmann::json_sax<json> {
 public:
  explicit Validator(const ParseOptions& options) : options_(options) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }

  bool start_object(std::size_t) override {
    if (++depth_ > options_.maxDepth) return false;
    if (options_.rejectDuplicateKeys) keys_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    if (!options_.rejectDuplicateKeys) return true;
    return keys_.back().insert(name).second;
  }
  bool end_object() override {
    --depth_;
    if (options_.rejectDuplicateKeys) keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return ++depth_ <= options_.maxDepth; }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  const ParseOptions& options_;
  int depth_ = 0;
  std::vector<std::set<std::string>> keys_;
};

template <typename J>
std::string dumpWith(const J& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

enum class NumberKind { Integer, Float, None };

NumberKind numberKind(const json& v) {
  if (v.is_number_float()) return NumberKind::Float;
  if (v.is_number_integer()) return NumberKind::Integer;  // signed or unsigned
  return NumberKind::None;
}

bool sameInteger(const json& a, const json& b) {
  const bool aNeg = a.is_number_unsigned() ? false : a.get<std::int64_t>() < 0;
  const bool bNeg = b.is_number_unsigned() ? false : b.get<std::int64_t>() < 0;
  if (aNeg != bNeg) return false;
  if (aNeg) return a.get<std::int64_t>() == b.get<std::int64_t>();
  return a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

// Compares two scalars, or for containers only their kind and size; children are compared
// by the caller's work list.
bool shallowEqual(const json& a, const json& b) {
  const NumberKind ka = numberKind(a), kb = numberKind(b);
  if (ka != NumberKind::None || kb != NumberKind::None) {
    if (ka != kb) return false;
    if (ka == NumberKind::Float) return a.get<double>() == b.get<double>();
    return sameInteger(a, b);
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::object:
    case json::value_t::array:
      return a.size() == b.size();
    case json::value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case json::value_t::boolean:
      return a.get<bool>() == b.get<bool>();
    case json::value_t::null:
      return true;
    default:
      return a == b;  // binary and discarded values never come from the data files
  }
}

}  // namespace

std::optional<json> parseJson(std::string_view text, const ParseOptions& options) {
  Validator validator(options);
  if (!json::sax_parse(text.begin(), text.end(), &validator, json::input_format_t::json, true)) return std::nullopt;
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool nestedDeeperThan(const json& value, int limit) {
  std::vector<std::pair<const json*, int>> work{{&value, value.is_structured() ? 1 : 0}};
  while (!work.empty()) {
    auto [v, depth] = work.back();
    work.pop_back();
    if (depth > limit) return true;
    if (!v->is_structured()) continue;
    for (const auto& child : *v) {
      if (child.is_structured()) work.emplace_back(&child, depth + 1);
    }
  }
  return false;
}

std::string dumpCompact(const json& value) { return dumpWith(value, -1); }
std::string dumpCompact(const nlohmann::ordered_json& value) { return dumpWith(value, -1); }
std::string dumpPretty(const json& value) { return dumpWith(value, 2); }
std::string dumpPretty(const nlohmann::ordered_json& value) { return dumpWith(value, 2); }

bool strictEqual(const json& a, const json& b) {
  std::vector<std::pair<const json*, const json*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (!shallowEqual(*x, *y)) return false;
    if (x->is_object()) {
      // Both maps are sorted by key and have the same size, so they match pairwise.
      for (auto ix = x->begin(), iy = y->begin(); ix != x->end(); ++ix, ++iy) {
        if (ix.key() != iy.key()) return false;
        work.emplace_back(&ix.value(), &iy.value());
      }
    } else if (x->is_array()) {
      for (std::size_t i = 0; i < x->size(); ++i) work.emplace_back(&(*x)[i], &(*y)[i]);
    }
  }
  return true;
}

}  // namespace mirevo::stores
