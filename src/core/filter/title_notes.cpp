#include "core/filter/title_notes.h"

#include <array>
#include <string>

#include "core/filter/host_names.h"
#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"

namespace mirevo::filter {
namespace {
constexpr std::array<std::string_view, 8> kLoanTerms = {
    "payday loan",      "personal loan",     "instant loan",      "installment loan",
    "instalment loan",  "buy now pay later", "credit card offer", "apply for a credit card"};
constexpr std::array<std::string_view, 4> kBettingTerms = {"casino", "sports betting", "online betting",
                                                           "betting odds"};

constexpr TitleNote kLoanNote = {
    "caution", "Riba warning",
    "This page is about **interest-based** loans or credit. Islam forbids riba. Look for an interest-free "
    "option first."};
constexpr TitleNote kBettingNote = {
    "caution", "Gambling warning",
    "This page is about **betting or casinos**, which Islam forbids (maysir). Spend your time and money better."};

template <std::size_t N>
bool holdsAny(std::string_view text, const std::array<std::string_view, N>& terms) {
  for (auto t : terms) {
    if (text.find(t) != std::string_view::npos) return true;
  }
  return false;
}
}  // namespace

std::optional<TitleNote> noteForTitle(std::string_view title) {
  const std::string lower = text::asciiLower(title);
  if (holdsAny(lower, kLoanTerms)) return kLoanNote;
  if (holdsAny(lower, kBettingTerms)) return kBettingNote;
  return std::nullopt;
}

std::optional<alerts::Alert> titleNoteAlert(bool ribaWarnings, std::string_view tabUrl, std::string_view title,
                                            const url::Parser& parser) {
  if (!ribaWarnings || origin::isInternal(tabUrl)) return std::nullopt;
  const auto note = noteForTitle(title);
  if (!note) return std::nullopt;
  const auto parsed = parser.parse(tabUrl);
  alerts::Alert alert;
  alert.kind = note->kind;
  alert.title = note->title;
  alert.text = note->text;
  alert.key = "finance:" + (parsed ? normaliseHost(parsed->hostname) : std::string());
  return alert;
}

}  // namespace mirevo::filter
