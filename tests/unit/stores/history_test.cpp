/*
 * Covers browsing history, the saved session, and how entry files are read and replaced after
 * damage. Visits are held in memory, oldest first, until saveIfChanged or forget writes them, so
 * the tests look at the list and the file separately. Searches return the same entries newest
 * first. The damage tests put identical text through the history and the bookmark store, which
 * holds both to the same rules for what is rescued and what is moved aside.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/stores/bookmarks.h"
#include "core/stores/history.h"
#include "core/stores/session.h"
#include "common/fixed_now.h"
#include "common/temp_dir.h"

using namespace mirevo::stores;
using mirevo::testing::TempDir;
using nlohmann::json;

namespace {
using mirevo::testing::kNow;
// Times are in milliseconds, so the half-hour merge window is 30 * 60000 = 1800000.
constexpr double kMinute = 60000;

struct Visit {
  const char* url;
  double at;
};
}  // namespace

// A merge moves the entry's time forward instead of adding an entry: visits at 0 and 10 minutes
// leave one entry at 10. The window excludes its end, so exactly 30 minutes starts a new entry. In
// A B A the last visit is only 2 ms after the first, but B is the newest entry by then, so A is
// added again.
TEST(History, VisitsMergeOnlyIntoTheNewestEntryWithinHalfAnHour) {
  struct Row {
    const char* name;
    std::vector<Visit> visits;
    std::vector<double> wantTimes;
  } rows[] = {
      {"twice within 30 min", {{"https://a/", kNow}, {"https://a/", kNow + 10 * kMinute}}, {kNow + 10 * kMinute}},
      {"again after 31 min", {{"https://a/", kNow}, {"https://a/", kNow + 31 * kMinute}}, {kNow, kNow + 31 * kMinute}},
      {"exactly 30 min is a new visit", {{"https://a/", kNow}, {"https://a/", kNow + 30 * kMinute}}, {kNow, kNow + 30 * kMinute}},
      {"A B A", {{"https://a/", kNow}, {"https://b/", kNow + 1}, {"https://a/", kNow + 2}}, {kNow, kNow + 1, kNow + 2}},
      {"never internal or local pages",
       {{"mirevo://localhost/pages/newtab.html", kNow}, {"file:///home/x.html", kNow}, {"about:blank", kNow}},
       {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    HistoryStore h(dir.path());
    for (const auto& v : r.visits) h.recordVisit(v.url, "T", v.at);
    std::vector<double> times;
    for (const auto& e : h.entries()) times.push_back(e.at);
    EXPECT_EQ(times, r.wantTimes);
    EXPECT_FALSE(dir.exists("history.json")) << "visits are saved on the host's cadence";
  }
}

TEST(History, MergedVisitKeepsTitleWhenThePageHasNone) {
  TempDir dir;
  HistoryStore h(dir.path());
  h.recordVisit("https://a/", "First", kNow);
  // The visits are 1 ms apart and merge into entry 0. An empty title, as from a page that has not
  // reported one yet, must not erase a known title, while a non-empty one replaces it.
  h.recordVisit("https://a/", "", kNow + 1);
  EXPECT_EQ(h.entries()[0].title, "First");
  h.recordVisit("https://a/", "Second", kNow + 2);
  EXPECT_EQ(h.entries()[0].title, "Second");
}

TEST(History, KeepsTheNewest5000) {
  TempDir dir;
  HistoryStore h(dir.path());
  // The URLs differ, so nothing merges and the 5001st visit goes over the limit. The oldest entry,
  // site/0, is dropped from the front.
  for (int i = 0; i < 5001; ++i) h.recordVisit("https://site/" + std::to_string(i), "", kNow + i);
  ASSERT_EQ(h.entries().size(), 5000u);
  EXPECT_EQ(h.entries().front().url, "https://site/1");
  EXPECT_EQ(h.entries().back().url, "https://site/5000");
}

TEST(History, RetitleLooksOnlyAtTheNewest20) {
  TempDir dir;
  HistoryStore h(dir.path());
  h.recordVisit("https://old/", "Old", kNow);
  // With the old page at index 0 and these at 1 to 20, the newest 20 end exactly at n/0: it can
  // still be retitled, while the page just before it is out of reach.
  for (int i = 0; i < 20; ++i) h.recordVisit("https://n/" + std::to_string(i), "", kNow + 1 + i);
  EXPECT_FALSE(h.retitle("https://old/", "New"));
  EXPECT_TRUE(h.retitle("https://n/0", "Zero"));
  EXPECT_EQ(h.entries()[1].title, "Zero");
  EXPECT_FALSE(h.retitle("https://n/0", "Zero")) << "same title is no change";
}

TEST(History, FindMatchesTitleOrUrlNewestFirst) {
  TempDir dir;
  HistoryStore h(dir.path());
  h.recordVisit("https://ecole.example/", "\xc3\x89" "COLE primaire", kNow);     // ÉCOLE
  h.recordVisit("https://news.example/Story", "Daily", kNow + 1);
  h.recordVisit("https://other.example/", "Nothing", kNow + 2);
  auto urls = [](const json& found) {
    std::vector<std::string> out;
    for (const auto& e : found) out.push_back(e["url"]);
    return out;
  };
  // The stored title has a capital É and the query a small é with spaces around it, so case is
  // ignored beyond ASCII and the query is trimmed first.
  EXPECT_EQ(urls(h.find("  \xc3\xa9" "cole ")), std::vector<std::string>{"https://ecole.example/"});  // " école "
  // The title is "Daily", so this match comes from the URL, where case is ignored as well.
  EXPECT_EQ(urls(h.find("STORY")), std::vector<std::string>{"https://news.example/Story"});
  EXPECT_EQ(urls(h.find("example")),
            (std::vector<std::string>{"https://other.example/", "https://news.example/Story", "https://ecole.example/"}));
  // An empty query matches everything, while one without a match gives an empty list.
  EXPECT_EQ(h.find("").size(), 3u);
  EXPECT_EQ(h.find("zzz").size(), 0u);
  EXPECT_EQ(h.find("daily")[0], json::parse(R"({"url":"https://news.example/Story","title":"Daily","at":1700000000001.0})"));

  // Distinct URLs prevent merging, and the later times make these the newest entries. Of the 1600
  // matches 1500 are returned, beginning with the last visit.
  for (int i = 0; i < 1600; ++i) h.recordVisit("https://many/" + std::to_string(i), "", kNow + 10 + i);
  auto many = h.find("many");
  ASSERT_EQ(many.size(), 1500u);
  EXPECT_EQ(many[0]["url"], "https://many/1599");
}

TEST(History, ForgetWritesAtOnceAndSaveIfChangedOnlyWhenNeeded) {
  TempDir dir;
  HistoryStore h(dir.path());
  // True means that nothing failed, not that something was written: without changes no file
  // appears.
  EXPECT_TRUE(h.saveIfChanged());
  EXPECT_FALSE(dir.exists("history.json"));
  h.recordVisit("https://a/", "A", kNow);
  h.recordVisit("https://b/", "B", kNow + 1);
  // Visiting a again after b makes a second entry for it, three in total. Forgetting a must remove
  // both, which is why one entry remains below.
  h.recordVisit("https://a/", "A", kNow + 2);
  EXPECT_TRUE(h.changed());
  EXPECT_TRUE(h.saveIfChanged());
  EXPECT_FALSE(h.changed());
  EXPECT_EQ(entriesFromText(dir.read("history.json")), h.entries());

  EXPECT_TRUE(h.forget(std::string("https://a/")));
  EXPECT_EQ(entriesFromText(dir.read("history.json")).size(), 1u);
  // No URL means the whole history. The file stays and holds an empty list.
  EXPECT_TRUE(h.forget(std::nullopt));
  EXPECT_EQ(dir.read("history.json"), "[]");

  HistoryStore reloaded(dir.path());
  reloaded.load();
  EXPECT_TRUE(reloaded.entries().empty());
}

TEST(Session, RestoresTheFirst40WebUrls) {
  TempDir dir;
  json file = json::array();
  // A file URL stands before every third web URL, and two more unusable entries go in front. The
  // limit of 40 must count only what passes the filter: taking the first 40 elements and then
  // filtering would leave just 28 URLs.
  for (int i = 0; i < 60; ++i) {
    if (i % 3 == 0) file.push_back("file:///tmp/" + std::to_string(i));
    file.push_back("https://s/" + std::to_string(i));
  }
  file.insert(file.begin(), 7);
  file.insert(file.begin(), "mirevo://localhost/pages/newtab.html");
  dir.write("session.json", file.dump());
  auto urls = loadSession(dir.path());
  ASSERT_EQ(urls.size(), 40u);
  EXPECT_EQ(urls.front(), "https://s/0");
  EXPECT_EQ(urls.back(), "https://s/39");

  // Saving applies the web-only filter too, so the file never receives the local and internal
  // pages.
  EXPECT_TRUE(saveSession(dir.path(), {"https://a/", "file:///x", "mirevo://localhost/pages/settings.html", "http://b/"}));
  EXPECT_EQ(dir.read("session.json"), R"(["https://a/","http://b/"])");
  EXPECT_EQ(loadSession(dir.path()), (std::vector<std::string>{"https://a/", "http://b/"}));
}

// A damaged file shows the entries that can still be read, each on its own: one bad entry,
// or a file cut short in the middle of one, costs that entry alone.
TEST(EntryFiles, ADamagedFileKeepsTheEntriesThatCanBeRead) {
  // Some titles contain commas, brackets, braces or an escaped quote, so finding where an entry
  // ends in a cut file needs string and escape handling, not just bracket counting. A repeated
  // member costs its whole entry, and entries inside a nested list are not picked up. A null time
  // is accepted.
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::string> urls;
  } rows[] = {
      {"one entry without its title and time",
       R"([{"url":"https://a.example/","title":"A","at":1},{"url":"https://x/"},{"url":"https://b.example/","title":"B","at":2}])",
       {"https://a.example/", "https://b.example/"}},
      {"cut short inside an entry", R"([{"url":"https://a.example/","title":"A, [b]","at":1},{"url":"https://b.exa)",
       {"https://a.example/"}},
      {"cut short between entries", "[{\"url\":\"https://a.example/\",\"title\":\"\\\"}\",\"at\":1},", {"https://a.example/"}},
      {"a repeated member, a number and a nested list",
       R"([{"url":"https://x/","url":"https://y/","title":"","at":1},7,[{"url":"https://z/"}],{"url":"https://c.example/","title":"","at":null}])",
       {"https://c.example/"}},
      {"invalid UTF-8 in one title", "[{\"url\":\"https://x/\",\"title\":\"\xff\",\"at\":1},{\"url\":\"https://d.example/\",\"title\":\"\",\"at\":1}]",
       {"https://d.example/"}},
      {"not an array", R"({"url":"https://a.example/","title":"A","at":1})", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    dir.write("history.json", r.text);
    dir.write("bookmarks.json", r.text);
    HistoryStore h(dir.path());
    h.load();
    mirevo::stores::BookmarkStore b(dir.path());
    b.load();
    // Both stores expose the same list type, so one loop compares each with the same expected
    // URLs.
    for (const auto* list : {&h.entries(), &b.entries()}) {
      std::vector<std::string> urls;
      for (const auto& e : *list) urls.push_back(e.url);
      EXPECT_EQ(urls, r.urls);
    }
  }
}

// What a damaged file held is moved aside at the first save instead of being overwritten,
// for history and bookmarks alike.
TEST(EntryFiles, ADamagedFileIsMovedAsideBeforeItIsOverwritten) {
  // The text parses as JSON, but its second entry lacks a title and a time. Losing a single entry
  // is already enough for the file to count as damaged.
  const std::string damaged = R"([{"url":"https://old.example/","title":"Old","at":1},{"url":"https://x/"}])";
  for (const char* name : {"history.json", "bookmarks.json"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write(name, damaged);
    // The branches differ only in how a save is triggered: history needs saveIfChanged, a bookmark
    // toggle writes by itself. Both save twice, because the second save finds a whole file and
    // must not replace the copy set aside by the first.
    if (std::string(name) == "history.json") {
      HistoryStore h(dir.path());
      h.load();
      EXPECT_EQ(h.entries().size(), 1u);
      h.recordVisit("https://new.example/", "New", kNow);
      EXPECT_TRUE(h.saveIfChanged());
      h.recordVisit("https://newer.example/", "Newer", kNow + 60'000);
      EXPECT_TRUE(h.saveIfChanged());
    } else {
      mirevo::stores::BookmarkStore b(dir.path());
      b.load();
      EXPECT_EQ(b.entries().size(), 1u);
      EXPECT_TRUE(b.toggle("https://new.example/", "New", kNow));
      EXPECT_TRUE(b.toggle("https://newer.example/", "Newer", kNow));
    }
    EXPECT_EQ(dir.read(std::string(name) + ".damaged"), damaged);
    EXPECT_EQ(entriesFromText(dir.read(name)).size(), 3u) << "the entry that could be read, and the two new ones";
  }
  // A second damaged file goes beside the first, which stays as it was.
  {
    // The usual name is already taken, so the new copy gets a numbered suffix and the earlier one
    // is not lost.
    TempDir dir;
    dir.write("bookmarks.json.damaged", "first");
    dir.write("bookmarks.json", damaged);
    mirevo::stores::BookmarkStore b(dir.path());
    b.load();
    EXPECT_TRUE(b.toggle("https://new.example/", "New", kNow));
    EXPECT_EQ(dir.read("bookmarks.json.damaged"), "first");
    EXPECT_EQ(dir.read("bookmarks.json.damaged-1"), damaged);
  }
  // A whole file is never moved aside.
  TempDir dir;
  // An empty list loads no entries yet is not damage, so having nothing to show must not be taken
  // as a sign of it.
  dir.write("history.json", "[]");
  HistoryStore h(dir.path());
  h.load();
  h.recordVisit("https://new.example/", "New", kNow);
  EXPECT_TRUE(h.saveIfChanged());
  EXPECT_FALSE(dir.exists("history.json.damaged"));
}
