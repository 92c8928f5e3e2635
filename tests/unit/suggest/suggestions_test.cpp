#include "core/suggest/suggestions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/filter/host_names.h"
#include "core/suggest/correction.h"
#include "core/suggest/edit_distance.h"
#include "core/suggest/site_table.h"
#include "core/url/serialised_url.h"

using namespace mirevo;
using namespace mirevo::suggest;

namespace {

// What a test's browser holds: the lists and the sites its protection refuses.
struct World {
  stores::EntryList bookmarks, history;
  std::vector<TabInfo> tabs;
  std::set<std::string> blocked;
  int siteNameCalls = 0;

  std::vector<Suggestion> suggest(std::string_view typed) {
    Sources s;
    s.bookmarks = bookmarks;
    s.history = history;
    s.tabs = tabs;
    s.siteName = [this](std::string_view address) {
      ++siteNameCalls;
      auto u = url::readSerialisedUrl(address);
      return u ? filter::normaliseHost(u->hostname) : std::string();
    };
    s.blocked = [this](std::string_view site) { return blocked.count(std::string(site)) > 0; };
    return buildSuggestions(typed, s);
  }
  void visit(const std::string& address, const std::string& title = "", int times = 1) {
    for (int i = 0; i < times; ++i) history.push_back({address, title, double(history.size()), ""});
  }
  void mark(const std::string& address, const std::string& title = "") {
    bookmarks.push_back({address, title, double(bookmarks.size()), ""});
  }
};

std::vector<std::string> kinds(const std::vector<Suggestion>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.kind);
  return out;
}
std::vector<std::string> titles(const std::vector<Suggestion>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.title);
  return out;
}
Suggestion searchFor(const std::string& text) { return {"search", text, text, ""}; }

}  // namespace

TEST(SiteTable, HostsAreLowerCaseUniqueAndTheShortcutsPointIntoIt) {
  ASSERT_EQ(knownSites().size(), 76u);
  std::set<std::string_view> hosts;
  for (const auto& s : knownSites()) {
    EXPECT_EQ(filter::normaliseHost(s.host), s.host) << s.host;
    EXPECT_TRUE(hosts.insert(s.host).second) << s.host << " twice";
  }
  EXPECT_EQ(knownSites().front().name, "Google");
  EXPECT_EQ(knownSites().back().name, "Bikroy");
  for (const char* k : {"fb", "yt", "ig", "insta", "wiki", "gmail", "maps", "drive", "docs", "translate", "wa", "quran",
                        "hadith", "so", "gh"}) {
    EXPECT_NE(shortcutSite(k), nullptr) << k;
  }
  EXPECT_EQ(displayName("sunnah.com"), "Sunnah.com");
  EXPECT_EQ(displayName("example.org"), "example.org");
}

TEST(Suggestions, EmptyAndOverlongTextGiveNothingAtAll) {
  World w;
  w.mark("https://a.example/", "aaaa");
  EXPECT_TRUE(w.suggest("").empty());
  EXPECT_TRUE(w.suggest(" \t\xc2\xa0 ").empty());  // NBSP is white space too
  EXPECT_TRUE(w.suggest(std::string(201, 'a')).empty());
  const auto at200 = w.suggest(" " + std::string(200, 'a') + " ");
  ASSERT_FALSE(at200.empty());
  EXPECT_EQ(at200.back().url, std::string(200, 'a'));
}

TEST(Suggestions, TheSearchIsLastUnfilteredAndItsTitleCutTo120Characters) {
  World w;
  w.blocked.insert("example.com");
  EXPECT_EQ(w.suggest("  Hello There "), std::vector<Suggestion>{searchFor("Hello There")});
  // 130 characters in 160 bytes: the title keeps 120 of them, the target the whole text.
  std::string longText(100, 'a');
  for (int i = 0; i < 30; ++i) longText += "\xc3\xa9";
  const auto list = w.suggest(longText);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].title, longText.substr(0, 140));
  EXPECT_EQ(list[0].url, longText);
}

TEST(Suggestions, CalculatorComesFirst) {
  World w;
  w.mark("https://sums.example/2+3*4", "2+3*4 explained");
  const auto list = w.suggest("2+3*4");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (Suggestion{"calc", "= 14", "14", ""}));
  EXPECT_EQ(list[1].kind, "bookmark");
  EXPECT_EQ(list[2], searchFor("2+3*4"));
}

TEST(Suggestions, ActionsMatchTheStartOfAKeywordOnceTyped3Bytes) {
  World w;
  struct Row {
    const char* typed;
    std::vector<std::string> actions;  // titles of the action rows, in order
  } rows[] = {
      {"set", {"Settings"}},
      {"SETTINGS", {"Settings"}},
      {"pref", {"Settings"}},
      {"pri", {"New private tab", "Print this page"}},
      {"se", {}},
      {"fav", {"Bookmarks"}},
      {"full s", {"Full screen"}},
      {"parent", {"Parent report"}},
      {"new", {"New tab"}},
      {"qur'", {"Quran reader"}},
      {"fil", {"Protection panel"}},
      {"settingsx", {}},
  };
  for (const auto& r : rows) {
    std::vector<std::string> got;
    for (const auto& s : w.suggest(r.typed)) {
      if (s.kind == "action") got.push_back(s.title);
    }
    EXPECT_EQ(got, r.actions) << r.typed;
  }
  const auto list = w.suggest("downl");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (Suggestion{"action", "Downloads", "downloads", ""}));
}

TEST(Suggestions, TabsMatchByTitleOrSiteAtMostTwoEvenWhenOneIsRefused) {
  World w;
  const std::string longTitle(100, 'n');
  w.tabs = {{"News of the day", 3, "https://paper.example/today"},
            {"", 4, "https://www.newsroom.example/"},
            {longTitle, 5, "https://third.example/"},
            {"news again", 6, "https://fourth.example/"}};
  auto list = w.suggest("NEWS");
  ASSERT_EQ(kinds(list), (std::vector<std::string>{"tab", "tab", "search"}));
  EXPECT_EQ(list[0], (Suggestion{"tab", "News of the day", "tab:3", "paper.example"}));
  EXPECT_EQ(list[1], (Suggestion{"tab", "newsroom.example", "tab:4", "newsroom.example"})) << "untitled: its site";
  EXPECT_EQ(w.suggest("nn")[0].title, std::string(90, 'n'));
  // The first two matches are taken whether or not they are kept.
  w.blocked.insert("paper.example");
  list = w.suggest("news");
  EXPECT_EQ(kinds(list), (std::vector<std::string>{"tab", "search"}));
  EXPECT_EQ(list[0].url, "tab:4");
  EXPECT_EQ(kinds(w.suggest("n")), std::vector<std::string>{"search"}) << "one byte lists no tabs";
}

TEST(Suggestions, KeywordShortcutsOpenTheirSite) {
  World w;
  struct Row {
    const char* typed;
    const char* url;  // nullptr: no site row
  } rows[] = {
      {"yt", "https://youtube.com"},
      {"yt.com", "https://youtube.com"},
      {"YT.COM", "https://youtube.com"},
      {"https://www.yt.com/", "https://youtube.com"},
      {"fb", "https://facebook.com"},
      {"gmail", "https://mail.google.com"},
      {"wa", "https://web.whatsapp.com"},
      {"hadith", "https://sunnah.com"},
      {"gh", "https://github.com"},
      {"yt.org", nullptr},
      {".com", nullptr},
      {"ytt", nullptr},
  };
  for (const auto& r : rows) {
    const auto list = w.suggest(r.typed);
    const Suggestion* site = nullptr;
    for (const auto& s : list) {
      if (s.kind == "site") {
        site = &s;
        break;
      }
    }
    if (r.url) {
      ASSERT_NE(site, nullptr) << r.typed;
      EXPECT_EQ(site->url, r.url) << r.typed;
      EXPECT_EQ(site->host, std::string(r.url).substr(8)) << r.typed;
    } else {
      EXPECT_EQ(site, nullptr) << r.typed << " offered " << site->url;
    }
  }
  EXPECT_EQ(w.suggest("yt")[0], (Suggestion{"site", "YouTube", "https://youtube.com", "youtube.com"}));
}

TEST(Suggestions, MistypedHostsAreCorrectedToTheClosestWellKnownSite) {
  struct Row {
    const char* typed;
    const char* fix;  // the corrected row's name; nullptr: none
  } rows[] = {
      {"gogle.com", "Google"},
      {"www.gogle.com/maps", "Google"},
      {"gogle", "Google"},
      {"youtub", "YouTube"},
      {"yuotube.com", "YouTube"},    // a swap of neighbours costs 1
      {"faceboook.com", "Facebook"},  // 13 bytes: 2 edits allowed
      {"fecebok.com", "Facebook"},
      {"quoran", "Quran.com"},       // 1 from quran and from quora: the earlier row wins
      {"youtube", nullptr},          // exact: nothing mistyped
      {"youtube.com", nullptr},
      {"gogl", nullptr},             // shorter than 5 bytes
      {"fecebok", nullptr},          // 7 bytes: only 1 edit allowed
      {"g\xc3\xb6ogle", nullptr},    // not plain ASCII
      {"gogle .com", nullptr},
      {"zzzzzzzz", nullptr},
  };
  for (const auto& r : rows) {
    World w;
    std::string got;
    for (const auto& s : w.suggest(r.typed)) {
      if (s.kind == "fix") got = s.title;
    }
    EXPECT_EQ(got, r.fix ? r.fix : "") << r.typed;
  }
  World w;
  const auto list = w.suggest("gogle.com");
  EXPECT_EQ(list[0], (Suggestion{"fix", "Google", "https://google.com", "google.com"}));
  // A host the user visits is no typo.
  w.visit("https://gogle.com/");
  EXPECT_EQ(w.suggest("gogle.com"),
            (std::vector<Suggestion>{{"history", "gogle.com", "https://gogle.com", "gogle.com"}, searchFor("gogle.com")}));
}

TEST(EditDistance, CountsCharactersNotBytes) {
  EXPECT_EQ(osaDistance(std::string_view("google"), std::string_view("gogle")), 1u);
  EXPECT_EQ(osaDistance(std::string_view("google"), std::string_view("googel")), 1u);
  EXPECT_EQ(osaDistance(std::string_view("ca"), std::string_view("abc")), 3u);  // no edits of a swapped pair
  EXPECT_EQ(osaDistance(std::string_view("caf\xc3\xa9"), std::string_view("cafe")), 1u);
  EXPECT_EQ(osaDistance(std::string_view(""), std::string_view("abc")), 3u);
}

TEST(Suggestions, VisitedSitesByCountThenLengthAtMostThree) {
  World w;
  w.visit("file:///ab", "", 5);  // no host: not a site
  w.visit("https://a.example/", "", 9);
  w.visit("https://abcd.example/x", "", 2);
  w.visit("https://www.abc.example/", "", 1);
  w.visit("https://abc.example/y", "", 2);
  w.visit("https://ab.example/", "", 3);
  w.visit("https://abcde.example/", "", 1);
  auto list = w.suggest("ab");
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0], (Suggestion{"history", "ab.example", "https://ab.example", "ab.example"}));
  EXPECT_EQ(list[1].url, "https://abc.example");
  EXPECT_EQ(list[2].url, "https://abcd.example");
  // The first three are offered whether or not they are kept.
  w.blocked.insert("abc.example");
  list = w.suggest("ab");
  EXPECT_EQ(list[0].url, "https://ab.example");
  EXPECT_EQ(list[1].url, "https://abcd.example");
  EXPECT_EQ(list[2].url, "https://abcde.example/") << "the fourth site is not offered, its page is";
}

TEST(Suggestions, AWellKnownSiteTheUserVisitsIsListedOnceWithTheEarlierKind) {
  World w;
  w.visit("https://www.youtube.com/watch?v=1", "", 2);
  const auto list = w.suggest("youtube");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (Suggestion{"history", "YouTube", "https://youtube.com", "youtube.com"}));
  EXPECT_EQ(list[1].url, "https://www.youtube.com/watch?v=1") << "the page itself, once";
  EXPECT_EQ(list[2], searchFor("youtube"));
  // Never visited: the well-known row itself.
  World fresh;
  EXPECT_EQ(fresh.suggest("youtube")[0], (Suggestion{"site", "YouTube", "https://youtube.com", "youtube.com"}));
}

TEST(Suggestions, WellKnownSitesByHostOrNameFillTheList) {
  World w;
  EXPECT_EQ(titles(w.suggest("goo")), (std::vector<std::string>{"Google", "Google Drive", "Google Docs", "Google Maps",
                                                                "Google Translate", "Google Classroom", "goo"}));
  EXPECT_EQ(titles(w.suggest("stackov")), (std::vector<std::string>{"Stack Overflow", "stackov"}));
  EXPECT_EQ(titles(w.suggest("microsoftacc")), (std::vector<std::string>{"Microsoft account", "microsoftacc"}))
      << "by its name without spaces";
  EXPECT_EQ(titles(w.suggest("dailys")), (std::vector<std::string>{"dailys"})) << "names match from their start only";
  EXPECT_EQ(titles(w.suggest("thedailys")), (std::vector<std::string>{"The Daily Star", "thedailys"}));
  EXPECT_EQ(titles(w.suggest("goo gle")), (std::vector<std::string>{"goo gle"})) << "a space is no host";
  w.blocked.insert("google.com");
  EXPECT_EQ(w.suggest("goo")[0].title, "Google Drive") << "blocked sites are never suggested";
}

TEST(Suggestions, BookmarksThenHistoryNewestFirstAndDeduplicated) {
  World w;
  w.mark("https://old.example/page", "Recipes old");
  w.mark("https://new.example/Page/", "");
  w.visit("https://new.example/page", "Recipes");  // the same target as the bookmark
  w.visit("https://hist.example/recipes", "");
  auto list = w.suggest("recipes");
  EXPECT_EQ(list, (std::vector<Suggestion>{{"bookmark", "Recipes old", "https://old.example/page", "old.example"},
                                           {"history", "hist.example", "https://hist.example/recipes", "hist.example"},
                                           {"history", "Recipes", "https://new.example/page", "new.example"},
                                           searchFor("recipes")}));
  list = w.suggest("page");
  ASSERT_EQ(kinds(list), (std::vector<std::string>{"bookmark", "bookmark", "search"}));
  EXPECT_EQ(list[0].url, "https://new.example/Page/") << "newest first; the visit of the same page is left out";
  EXPECT_EQ(list[0].title, "new.example");
}

TEST(Suggestions, TenMatchingBookmarksGiveTheSixNewestThenTheSearch) {
  World w;
  for (int i = 0; i < 10; ++i) w.mark("https://b" + std::to_string(i) + ".example/", "Page " + std::to_string(i));
  w.visit("https://h.example/", "Page in history");
  const auto list = w.suggest("page");
  ASSERT_EQ(list.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list[i].title, "Page " + std::to_string(9 - i));
  EXPECT_EQ(list[6], searchFor("page"));
}

TEST(Suggestions, ARefusedSiteIsNeverOfferedAndEachSourceTakesAtMost40Matches) {
  World w;
  w.mark("https://fine.example/", "match older");
  for (int i = 0; i < 40; ++i) w.mark("https://bad.example/" + std::to_string(i), "match");
  w.blocked.insert("bad.example");
  EXPECT_EQ(w.suggest("match"), std::vector<Suggestion>{searchFor("match")})
      << "40 refused matches used up the bookmarks";
  w.bookmarks.erase(w.bookmarks.begin() + 1);
  EXPECT_EQ(kinds(w.suggest("match")), (std::vector<std::string>{"bookmark", "search"}));
  // The host's check sees site names, never whole addresses.
  w.blocked = {"fine.example"};
  EXPECT_EQ(kinds(w.suggest("fine")), std::vector<std::string>{"search"});
}

TEST(Suggestions, SiteNamesOfHistoryAreWorkedOutOncePerKeystroke) {
  World w;
  for (int i = 0; i < 100; ++i) w.visit("https://s" + std::to_string(i) + ".example/", "title");
  w.suggest("title");
  EXPECT_LE(w.siteNameCalls, 100);
  w.siteNameCalls = 0;
  w.suggest("title here");  // a space: no site steps, only the rows shown need names
  EXPECT_EQ(w.siteNameCalls, 0);
}
