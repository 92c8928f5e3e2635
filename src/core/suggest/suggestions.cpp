/*
 * Builds one ranked list per request: buildSuggestions trims and bounds the text, and a temporary
 * Builder runs its steps in ranking order. The steps offer their rows to a shared SuggestionList,
 * which drops duplicates and blocked sites, so an earlier step wins a target that a later one also
 * finds. Counting the visited sites has to come before the correction, since it settles whether
 * the host is already known, and the site names it gathers are used again for the history rows.
 */
#include "core/suggest/suggestions.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/stores/unicode_text.h"
#include "core/suggest/calculator.h"
#include "core/suggest/correction.h"
#include "core/suggest/site_table.h"
#include "core/text/utf8.h"

namespace mirevo::suggest {
namespace {

constexpr std::size_t kMinActionQuery = 3;
// Counted in bytes, so a single letter outside ASCII is already enough.
constexpr std::size_t kMinListQuery = 2;  // tabs, bookmarks and history

bool hasText(std::string_view s) { return !stores::trimUnicode(s).empty(); }

// A row's title: the first 90 characters of the page title, or the site name when the page
// has no title worth showing.
std::string rowTitle(std::string_view title, const std::string& site) {
  return hasText(title) ? text::firstCodePoints(title, kTitleChars) : site;
}

std::string withoutSpaces(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

// Everything one request works out from the typed text, and the site names of history,
// computed at most once per request.
class Builder {
 public:
  Builder(std::string_view trimmed, const Sources& sources)
      : trimmed_(trimmed),
        query_(stores::lowerCase(trimmed)),
        host_(typedHostOf(query_)),
        sources_(sources),
        list_(sources.blocked) {}

  std::vector<Suggestion> run() {
    addCalculation();
    addActions();
    addTabs();
    addShortcut();
    // Text with a space is not treated as a host. addCorrection still runs then but adds nothing,
    // as correctionFor rejects the space.
    const bool siteSteps = !host_.empty() && host_.find(' ') == std::string_view::npos;
    if (siteSteps) countVisitedSites();
    addCorrection();
    if (siteSteps) {
      addVisitedSites();
      addKnownSites();
    }
    if (query_.size() >= kMinListQuery) {
      addEntries("bookmark", sources_.bookmarks, false);
      addEntries("history", sources_.history, true);
    }
    // The steps together can pass six rows. The cut keeps the best ranked and leaves a place for
    // the search row, which skips the checks so that it cannot be refused.
    list_.truncate(kMaxRowsBeforeSearch);
    list_.append({"search", text::firstCodePoints(trimmed_, kSearchTitleChars), std::string(trimmed_), ""});
    return list_.take();
  }

 private:
  void addCalculation() {
    if (auto answer = calculate(trimmed_)) list_.add({"calc", "= " + *answer, *answer, ""});
  }

  void addActions() {
    if (query_.size() < kMinActionQuery) return;
    for (const auto& a : actions()) {
      // The query must begin a keyword, not the reverse: "sett" finds Settings, "settings page"
      // does not.
      const bool hit = std::any_of(a.keywords.begin(), a.keywords.end(),
                                   [&](std::string_view k) { return text::startsWith(k, query_); });
      if (hit) list_.add({"action", std::string(a.title), std::string(a.command), ""});
    }
  }

  void addTabs() {
    if (query_.size() < kMinListQuery) return;
    std::size_t taken = 0;
    for (const auto& t : sources_.tabs) {
      if (taken >= kMaxTabs) break;
      const std::string site = siteName(t.url);
      if (!contains(t.title) && site.find(query_) == std::string::npos) continue;
      // Counts matches, including one that the list then refuses.
      ++taken;
      list_.add({"tab", rowTitle(t.title, site), "tab:" + std::to_string(t.id), site});
    }
  }

  void addShortcut() {
    if (const KnownSite* s = shortcutSite(host_)) list_.add(siteItem("site", *s));
  }

  // A host found in the history or the table is left alone, even when it is one letter away from
  // another known site.
  void addCorrection() {
    if (known_ || host_.empty()) return;
    if (const KnownSite* s = correctionFor(host_)) list_.add(siteItem("fix", *s));
  }

  // Only the sites that begin with the typed host matter: they decide whether the host is
  // known, and they are the visited sites offered.
  void countVisitedSites() {
    historySites_.emplace();
    historySites_->reserve(sources_.history.size());
    for (const auto& e : sources_.history) {
      // One name is stored per entry, empty ones too, so that positions stay equal to those in
      // sources_.history; addEntries looks names up by that index.
      historySites_->push_back(siteName(e.url));
      const std::string& site = historySites_->back();
      if (site.empty() || !text::startsWith(site, host_)) continue;
      ++counts_[site];
      // A site that begins with the host and has the same length is the host itself.
      if (site.size() == host_.size()) known_ = true;
    }
    if (!known_) known_ = knownSiteByHost(host_) != nullptr;
  }

  void addVisitedSites() {
    std::vector<std::pair<std::string, std::size_t>> visited(counts_.begin(), counts_.end());
    // Most visited first, then shorter, then by byte order. The sites are unique, so the result
    // does not depend on the hash map's iteration order.
    std::sort(visited.begin(), visited.end(), [](const auto& a, const auto& b) {
      if (a.second != b.second) return a.second > b.second;
      if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
      return a.first < b.first;
    });
    for (std::size_t i = 0; i < visited.size() && i < kMaxVisitedSites; ++i) {
      const std::string& site = visited[i].first;
      list_.add({"history", displayName(site), "https://" + site, site});
    }
  }

  void addKnownSites() {
    for (const auto& row : knownSites()) {
      if (list_.size() >= kMaxItems) break;
      // Spaces are dropped from the name because host_ has none here: "whatsappw" matches
      // "WhatsApp Web", whose host begins with "web".
      if (text::startsWith(row.host, host_) || text::startsWith(withoutSpaces(stores::lowerCase(row.name)), host_)) {
        list_.add(siteItem("site", row));
      }
    }
  }

  // Newest first; a source stops after 40 matches or once six rows are listed.
  void addEntries(const char* kind, std::span<const stores::Entry> entries, bool isHistory) {
    std::size_t taken = 0;
    // Testing before decrementing lets the unsigned index reach 0 without wrapping into the body,
    // and skips an empty span.
    for (std::size_t k = entries.size(); k-- > 0;) {
      if (list_.size() >= kMaxRowsBeforeSearch || taken >= kMaxEntriesPerSource) break;
      const stores::Entry& e = entries[k];
      if (!contains(e.title) && !contains(e.url)) continue;
      ++taken;
      const std::string site = isHistory && historySites_ ? (*historySites_)[k] : siteName(e.url);
      list_.add({kind, rowTitle(e.title, site), e.url, site});
    }
  }

  Suggestion siteItem(const char* kind, const KnownSite& s) {
    return {kind, std::string(s.name), "https://" + std::string(s.host), std::string(s.host)};
  }

  std::string siteName(std::string_view address) const { return sources_.siteName ? sources_.siteName(address) : ""; }

  // folded_ is scratch shared by all calls, so its contents mean nothing between them.
  bool contains(std::string_view s) {
    stores::lowerCaseInto(s, folded_);
    return folded_.find(query_) != std::string::npos;
  }

  std::string_view trimmed_;
  std::string query_;
  // Points into query_, so it must stay declared after it, and a Builder must not be copied or
  // moved.
  std::string_view host_;
  const Sources& sources_;
  SuggestionList list_;
  std::optional<std::vector<std::string>> historySites_;
  std::unordered_map<std::string, std::size_t> counts_;  // visited sites that begin with the typed host
  bool known_ = false;
  std::string folded_;
};

}  // namespace

std::string_view typedHostOf(std::string_view query) {
  std::string_view h = query;
  if (text::startsWith(h, "https://")) h.remove_prefix(8);
  else if (text::startsWith(h, "http://")) h.remove_prefix(7);
  if (text::startsWith(h, "www.")) h.remove_prefix(4);
  return h.substr(0, h.find_first_of("/?#"));
}

std::vector<Suggestion> buildSuggestions(std::string_view typed, const Sources& sources) {
  const std::string_view trimmed = stores::trimUnicode(typed);
  if (trimmed.empty() || trimmed.size() > kMaxTypedBytes) return {};
  return Builder(trimmed, sources).run();
}

}  // namespace mirevo::suggest
