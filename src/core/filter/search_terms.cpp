#include "core/filter/search_terms.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/filter/unicode_text.h"
#include "core/url/form.h"
#include "core/url/with_query.h"

namespace mirevo::filter {
namespace {

constexpr std::array<std::string_view, 66> kAdultTerms = {
    "porn", "porno", "pornhub", "xxx", "xnxx", "xvideos", "xhamster", "hentai", "nsfw", "nude", "nudes", "naked",
    "erotic", "erotica", "onlyfans", "blowjob", "milf", "camgirl", "camgirls", "escort", "escorts", "hookup",
    "stripclub", "striptease", "pussy", "boobs", "sex video", "sex videos", "sex clip", "sex clips", "sex movie",
    "sex movies", "sex story", "sex stories", "sex chat", "sex tape", "hot girls", "sexy girls", "sexy video",
    "adult video", "adult videos", "adult movie", "adult movies", "18+ video", "blue film", "choti golpo",
    "chudai", "nangi", "bf video",
    // The terms in Bengali, then Arabic, then Hindi, follow.
    "পর্ন", "পর্নো", "চটি", "নগ্ন", "সেক্স ভিডিও", "চটি গল্প", "যৌন ভিডিও",
    "سكس", "اباحي", "إباحي", "اباحية", "إباحية", "عاري", "عارية",
    "सेक्स वीडियो", "अश्लील", "नंगी"};

constexpr std::array<std::string_view, 16> kGamblingTerms = {
    "casino", "betting", "bet365", "1xbet", "sportsbook", "slot machine", "online slots", "roulette",
    "poker online", "online poker", "online casino", "online betting", "জুয়া", "ক্যাসিনো", "قمار", "كازينو"};

struct Engine {
  enum class Test { kGoogleLabel, kDomain };
  Test test;
  std::array<std::string_view, 2> domains;
  std::string_view key;
};

constexpr std::array<Engine, 9> kEngines = {{
    {Engine::Test::kGoogleLabel, {"google", ""}, "q"},
    {Engine::Test::kDomain, {"bing.com", ""}, "q"},
    {Engine::Test::kDomain, {"duckduckgo.com", ""}, "q"},
    {Engine::Test::kDomain, {"brave.com", ""}, "q"},
    {Engine::Test::kDomain, {"ecosia.org", ""}, "q"},
    {Engine::Test::kDomain, {"startpage.com", ""}, "q"},
    {Engine::Test::kDomain, {"yahoo.com", ""}, "p"},
    {Engine::Test::kDomain, {"youtube.com", ""}, "search_query"},
    {Engine::Test::kDomain, {"yandex.com", "yandex.ru"}, "text"},
}};

bool hasGoogleLabel(std::string_view host) {
  // Every label but the last one counts.
  std::size_t start = 0;
  for (std::size_t dot = host.find('.'); dot != std::string_view::npos; dot = host.find('.', start)) {
    if (host.substr(start, dot - start) == "google") return true;
    start = dot + 1;
  }
  return false;
}

// A term in the same folded form as the queries it is compared with.
std::string foldedTerm(std::string_view term) {
  std::string out;
  for (char32_t c : foldForSearch(decodeUtf8(term))) appendUtf8(out, c);
  return out;
}

struct FoldedTerms {
  std::vector<std::string> adult, gambling;
  FoldedTerms() {
    for (auto t : kAdultTerms) adult.push_back(foldedTerm(t));
    for (auto t : kGamblingTerms) gambling.push_back(foldedTerm(t));
  }
};

const FoldedTerms& foldedTerms() {
  static const FoldedTerms terms;
  return terms;
}

bool matchesAny(const std::vector<std::string>& terms, std::string_view padded) {
  for (const auto& term : terms) {
    // A one-word term must equal a whole word and a phrase must occur word for word; with
    // the padding both come down to finding " term ".
    for (std::size_t at = padded.find(term); at != std::string_view::npos; at = padded.find(term, at + 1)) {
      if (padded[at - 1] == ' ' && at + term.size() < padded.size() && padded[at + term.size()] == ' ') return true;
    }
  }
  return false;
}

}  // namespace

std::span<const std::string_view> adultSearchTerms() { return kAdultTerms; }
std::span<const std::string_view> gamblingSearchTerms() { return kGamblingTerms; }

std::optional<std::string_view> searchQueryKey(std::string_view host) {
  for (const auto& engine : kEngines) {
    const bool hit = engine.test == Engine::Test::kGoogleLabel
                         ? hasGoogleLabel(host)
                         : std::any_of(engine.domains.begin(), engine.domains.end(), [&](std::string_view d) {
                             return !d.empty() && domainMatch(host, d);
                           });
    if (hit) return engine.key;
  }
  return std::nullopt;
}

std::optional<std::string> searchQueryOf(const url::Url& parsed) {
  const auto key = searchQueryKey(normaliseHost(parsed.hostname));
  if (!key) return std::nullopt;
  for (auto& [name, value] : url::parseForm(url::queryOf(parsed))) {
    if (name == *key || (*key == "q" && name == "query")) return std::move(value);
  }
  return std::nullopt;
}

std::string paddedSearchWords(std::string_view query) {
  std::string padded = " ";
  bool inWord = false;
  for (char32_t c : foldForSearch(decodeUtf8(query))) {
    if (isSearchWordChar(c)) {
      appendUtf8(padded, c);
      inWord = true;
    } else if (inWord) {
      padded += ' ';
      inWord = false;
    }
  }
  if (inWord) padded += ' ';
  return padded.size() == 1 ? std::string() : padded;
}

bool queryHasBlockedTerm(std::string_view query, int level) {
  const std::string padded = paddedSearchWords(query);
  if (padded.empty()) return false;
  const auto& terms = foldedTerms();
  if (matchesAny(terms.adult, padded)) return true;
  return level != 0 && matchesAny(terms.gambling, padded);
}

std::optional<std::string_view> searchTermCheck(const FilterState& state, const url::Url& url) {
  const auto query = searchQueryOf(url);
  if (query && queryHasBlockedTerm(*query, state.settings.level)) return kSearch;
  return std::nullopt;
}

}  // namespace mirevo::filter
