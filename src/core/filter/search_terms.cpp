#include "core/filter/search_terms.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/filter/search_fold.h"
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
std::u32string foldedTerm(std::string_view term) { return foldForSearch(decodeUtf8(term)); }

std::string utf8Of(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) appendUtf8(out, c);
  return out;
}

template <std::size_t N>
std::vector<std::u32string> foldedAll(const std::array<std::string_view, N>& terms) {
  std::vector<std::u32string> out;
  for (auto t : terms) out.push_back(foldedTerm(t));
  return out;
}

std::vector<std::string> utf8All(const std::vector<std::u32string>& terms) {
  std::vector<std::string> out;
  for (const auto& t : terms) out.push_back(utf8Of(t));
  return out;
}

std::vector<std::u32string> joined(std::vector<std::u32string> a, const std::vector<std::u32string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FoldedTerms {
  std::vector<std::u32string> adult32 = foldedAll(kAdultTerms), gambling32 = foldedAll(kGamblingTerms);
  std::vector<std::string> adult = utf8All(adult32), gambling = utf8All(gambling32);
  // The adult terms, then the gambling terms, as the plain reading checks them.
  DisguisedTermFinder disguised{joined(adult32, gambling32)};
};

const FoldedTerms& foldedTerms() {
  static const FoldedTerms terms;
  return terms;
}

// The index of the first term the padded query holds.
std::optional<std::size_t> firstMatch(const std::vector<std::string>& terms, std::string_view padded) {
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const std::string& term = terms[i];
    // A one-word term must equal a whole word and a phrase must occur word for word; with
    // the padding both come down to finding " term ".
    for (std::size_t at = padded.find(term); at != std::string_view::npos; at = padded.find(term, at + 1)) {
      if (padded[at - 1] == ' ' && at + term.size() < padded.size() && padded[at + term.size()] == ' ') return i;
    }
  }
  return std::nullopt;
}

std::string paddedWordsOf(std::u32string_view folded) {
  std::string padded = " ";
  bool inWord = false;
  for (char32_t c : folded) {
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

// foldForSearch, with a short way for the plain ASCII most queries are written in: there it
// only lower-cases.
std::u32string foldedQuery(std::string_view query) {
  for (unsigned char c : query) {
    if (c >= 0x80) return foldForSearch(decodeUtf8(query));
  }
  std::u32string out(query.size(), U'\0');
  for (std::size_t i = 0; i < query.size(); ++i) {
    const char c = query[i];
    out[i] = static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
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

std::string paddedSearchWords(std::string_view query) { return paddedWordsOf(foldedQuery(query)); }

std::optional<TermMatch> findBlockedTerm(std::string_view query, int level) {
  const std::u32string folded = foldedQuery(query);
  const std::string padded = paddedWordsOf(folded);
  if (padded.empty()) return std::nullopt;
  const auto& terms = foldedTerms();
  if (auto i = firstMatch(terms.adult, padded)) return TermMatch{kAdultTerms[*i], {}};
  if (level != 0) {
    if (auto i = firstMatch(terms.gambling, padded)) return TermMatch{kGamblingTerms[*i], {}};
  }
  const std::size_t limit = level == 0 ? kAdultTerms.size() : kAdultTerms.size() + kGamblingTerms.size();
  if (auto d = terms.disguised.find(folded, limit)) {
    const std::string_view term =
        d->term < kAdultTerms.size() ? kAdultTerms[d->term] : kGamblingTerms[d->term - kAdultTerms.size()];
    return TermMatch{term, utf8Of(d->written)};
  }
  return std::nullopt;
}

bool queryHasBlockedTerm(std::string_view query, int level) { return findBlockedTerm(query, level).has_value(); }

std::optional<TermMatch> searchTermMatch(const FilterState& state, const url::Url& url) {
  const auto query = searchQueryOf(url);
  return query ? findBlockedTerm(*query, state.settings.level) : std::nullopt;
}

std::optional<std::string_view> searchTermCheck(const FilterState& state, const url::Url& url) {
  if (searchTermMatch(state, url)) return kSearch;
  return std::nullopt;
}

}  // namespace mirevo::filter
