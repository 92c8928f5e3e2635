#include "core/dns/doh_answer.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/stores/json_text.h"

namespace mirevo::dns {
namespace {

using nlohmann::json;

// An answer is a few levels deep; anything deeper is not an answer.
constexpr int kMaxAnswerDepth = 8;

bool filteringCode(int code) { return code == 15 || code == 16 || code == 17; }

bool commentsSayFiltered(const json& comment) {
  if (comment.is_string()) return commentSaysFiltered(comment.get_ref<const std::string&>());
  if (!comment.is_array()) return false;
  return std::any_of(comment.begin(), comment.end(), [](const json& c) {
    return c.is_string() && commentSaysFiltered(c.get_ref<const std::string&>());
  });
}

bool answerHoldsBlockedAddress(const json& answer) {
  if (!answer.is_array()) return false;
  for (const json& record : answer) {
    if (!record.is_object()) continue;
    auto data = record.find("data");
    if (data != record.end() && data->is_string() && isBlockedAddress(data->get_ref<const std::string&>())) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool isBlockedAddress(std::string_view data) {
  return std::find(kBlockedAddresses.begin(), kBlockedAddresses.end(), data) != kBlockedAddresses.end();
}

bool commentSaysFiltered(std::string_view comment) {
  constexpr std::string_view kTag = "EDE(";
  for (std::size_t at = comment.find(kTag); at != std::string_view::npos; at = comment.find(kTag, at + 1)) {
    std::size_t i = at + kTag.size();
    int code = 0;
    std::size_t digits = 0;
    while (i < comment.size() && comment[i] >= '0' && comment[i] <= '9' && digits < 5) {
      code = code * 10 + (comment[i] - '0');
      ++i;
      ++digits;
    }
    if (digits > 0 && i < comment.size() && comment[i] == ')' && filteringCode(code)) return true;
  }
  return false;
}

Outcome readAnswer(std::string_view body) {
  const auto parsed = stores::parseJson(body, {.maxDepth = kMaxAnswerDepth});
  if (!parsed || !parsed->is_object()) return Outcome::Failed;
  const json& doc = *parsed;

  if (auto answer = doc.find("Answer"); answer != doc.end() && answerHoldsBlockedAddress(*answer)) {
    return Outcome::Blocked;
  }
  if (auto comment = doc.find("Comment"); comment != doc.end() && commentsSayFiltered(*comment)) {
    return Outcome::Blocked;
  }
  auto status = doc.find("Status");
  if (status == doc.end() || !status->is_number_integer()) return Outcome::Failed;
  const auto code = status->get<std::int64_t>();
  if (code == kStatusNoError || code == kStatusNxDomain) return Outcome::Allowed;
  return Outcome::Failed;
}

}  // namespace mirevo::dns
