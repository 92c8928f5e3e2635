#pragma once
// Harmful searches: the built-in adult and gambling search terms, the search engines whose
// query the filter reads, and the check that finds a term in a search address.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/filter/filter_state.h"
#include "core/url/url.h"

namespace mirevo::filter {

// The built-in terms, lower case, in table order.
std::span<const std::string_view> adultSearchTerms();
std::span<const std::string_view> gamblingSearchTerms();

// The query key of the search engine that serves `host` (already host-normalised): "q" for
// the engines that read "q" or else "query" (returned as "q"), "p", "search_query" or
// "text"; nothing when the host is no recognised search engine.
std::optional<std::string_view> searchQueryKey(std::string_view host);

// The search text of a search address: the value of the first query pair whose key is the
// engine's key (form-decoded, so "+" is a space and escapes are decoded). Nothing for an
// address that is not a search on a recognised engine.
std::optional<std::string> searchQueryOf(const url::Url& url);

// The normalised query: folded (see foldForSearch), split into words of letters, digits,
// marks and "+", joined by single spaces with one space before and after. Empty when the
// query holds no word.
std::string paddedSearchWords(std::string_view query);

// A listed term found in a search text.
struct TermMatch {
  std::string_view term;  // the listed term, as the table writes it
  std::string written;    // the words that spell it in disguise ("p0rn"); "" when written plainly
};

// The first adult term the search text holds, or else (unless the level is low) the first
// gambling term: a one-word term must equal a word, a phrase must occur word for word. When
// the plain reading holds none, the words are read again for disguises (see search_fold.h),
// which can only add matches.
std::optional<TermMatch> findBlockedTerm(std::string_view query, int level);
bool queryHasBlockedTerm(std::string_view query, int level);

// The term that makes `url` a blocked search, or nothing. Pure; the caller checks the
// `blockSearchWords` switch. searchTermCheck gives the "search" category for it.
std::optional<TermMatch> searchTermMatch(const FilterState& state, const url::Url& url);
std::optional<std::string_view> searchTermCheck(const FilterState& state, const url::Url& url);

}  // namespace mirevo::filter
