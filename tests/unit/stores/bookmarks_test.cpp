/*
 * Checks the bookmark store by what it returns and by the bytes it leaves in bookmarks.json. A
 * test points a store at a fresh directory, changes the list, then reads the file or loads a
 * second store from the same directory. That directory is the only link between the two stores, so
 * when their entries match, the change was saved by the changing call itself, with no separate
 * save step. The later tests feed hand-written files to the loader and pass a page's new title to
 * bookmarks and history together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/stores/bookmarks.h"
#include "core/stores/history.h"
#include "core/text/utf8.h"
#include "common/fixed_now.h"
#include "common/temp_dir.h"

using namespace mirevo::stores;
using mirevo::testing::TempDir;

namespace {
using mirevo::testing::kNow;
}

TEST(Bookmarks, ToggleTwiceLeavesNoneAndWritesEachTime) {
  TempDir dir;
  BookmarkStore store(dir.path());
  store.load();
  EXPECT_TRUE(store.toggle("https://a.example/", "A", kNow));
  // The exact text matters: an empty folder is left out of the object, and the time is written as
  // a double, hence the trailing .0.
  EXPECT_EQ(dir.read("bookmarks.json"), R"([{"url":"https://a.example/","title":"A","at":1700000000000.0}])");
  EXPECT_FALSE(store.toggle("https://a.example/", "A", kNow + 1));
  EXPECT_EQ(dir.read("bookmarks.json"), "[]");
  EXPECT_TRUE(store.entries().empty());

  // Only web URLs may become bookmarks.
  for (const char* url : {"mirevo://localhost/pages/newtab.html", "file:///etc/passwd", "javascript:alert(1)"}) {
    // False has two meanings for toggle: the bookmark was removed, or the URL was refused. The
    // list is empty here, so only a refusal can give false.
    EXPECT_FALSE(store.toggle(url, "", kNow)) << url;
  }
  EXPECT_TRUE(store.entries().empty());
}

TEST(Bookmarks, EditCleansAndCutsTitleAndFolder) {
  const std::string bangla = "\xe0\xa6\xac";  // one scalar value, three bytes
  // 250 characters of three bytes make 750 bytes. A cut at 200 bytes would fall inside the 67th
  // character, since 66 take 198 bytes, and leave broken UTF-8; a cut at 200 characters keeps 600
  // whole bytes.
  std::string longTitle;
  for (int i = 0; i < 250; ++i) longTitle += bangla;
  struct Row {
    const char* name;
    std::string title, folder, wantTitle, wantFolder;
  } rows[] = {
      {"spaces at ends and inside", "  Two   words  ", "\tNews \n", "Two words", "News"},
      {"unicode spaces", "A\xc2\xa0\xc2\xa0" "B\xe3\x80\x80", "\xe2\x80\x83X", "A B", "X"},
      {"cut by characters, not bytes", longTitle, longTitle, mirevo::text::firstCodePoints(longTitle, 200),
       mirevo::text::firstCodePoints(longTitle, 40)},
      {"only spaces", "   ", "", "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    BookmarkStore store(dir.path());
    store.toggle("https://a.example/", "old", kNow);
    // The new title replaces "old" even when nothing is left after cleaning, so the row of spaces
    // ends with an empty title.
    ASSERT_TRUE(store.edit("https://a.example/", r.title, r.folder));
    EXPECT_EQ(store.entries()[0].title, r.wantTitle);
    EXPECT_EQ(store.entries()[0].folder, r.wantFolder);
    BookmarkStore reloaded(dir.path());
    reloaded.load();
    EXPECT_EQ(reloaded.entries(), store.entries());
  }
  TempDir dir;
  BookmarkStore store(dir.path());
  // Editing an unknown URL adds no entry, and it must not create the file either.
  EXPECT_FALSE(store.edit("https://missing.example/", "x", "y"));
  EXPECT_FALSE(dir.exists("bookmarks.json"));
}

TEST(Bookmarks, AddAllSkipsPrivateNonWebAndKnownTabs) {
  TempDir dir;
  BookmarkStore store(dir.path());
  store.toggle("https://known.example/", "Known", kNow);
  std::vector<OpenTab> tabs = {
      {"https://one.example/", std::string(300, 't'), false},
      {"https://secret.example/", "Private", true},
      {"mirevo://localhost/pages/settings.html", "Settings", false},
      {"https://known.example/", "Known again", false},
      {"http://two.example/", "Two", false},
      {"https://one.example/", "Same tab twice", false},
  };
  // The result counts additions, not tabs. Of the six, the private tab, the internal page, the
  // known URL and the second one.example are skipped, which leaves 2.
  EXPECT_EQ(store.addAll(tabs, std::string(50, 'f'), kNow + 1), 2u);
  ASSERT_EQ(store.entries().size(), 3u);
  // New entries go behind the existing one in tab order, so index 0 is still known.example.
  EXPECT_EQ(store.entries()[1].url, "https://one.example/");
  EXPECT_EQ(store.entries()[1].title.size(), 200u);
  // The limits are the same as for an edit: the 300-letter title is cut to 200 and the 50-letter
  // folder to 40.
  EXPECT_EQ(store.entries()[1].folder, std::string(40, 'f'));
  EXPECT_EQ(store.entries()[2].url, "http://two.example/");
  BookmarkStore reloaded(dir.path());
  reloaded.load();
  EXPECT_EQ(reloaded.entries(), store.entries());
}

TEST(Bookmarks, FileFormatRoundTripsAndBadEntriesAreLeftOut) {
  TempDir dir;
  // JSON has no NaN, so this time is written as null. NaN is also unequal to itself, so the list
  // is compared as text and not entry by entry.
  const EntryList list = {{"https://a.example/", "A", 1.5, "Work"},
                          {"https://b.example/", "", std::numeric_limits<double>::quiet_NaN(), ""}};
  EXPECT_EQ(entriesToText(list),
            R"([{"url":"https://a.example/","title":"A","at":1.5,"folder":"Work"},)"
            R"({"url":"https://b.example/","title":"","at":null}])");
  struct Row {
    const char* name;
    std::string text;
    std::size_t count;
  } rows[] = {
      {"written by us", entriesToText(list), 2},
      {"folder optional, integer time", R"([{"url":"https://a/","title":"","at":5}])", 1},
      {"element lacks at", R"([{"url":"https://a/","title":"A"}])", 0},
      {"one bad element costs only itself", R"([{"url":"https://a/","title":"","at":1},{"url":"https://b/","title":""}])", 1},
      {"duplicate member", R"([{"url":"https://a/","title":"","at":1,"at":2}])", 0},
      {"url not a string", R"([{"url":5,"title":"","at":1}])", 0},
      {"folder not a string", R"([{"url":"https://a/","title":"","at":1,"folder":7}])", 0},
      {"time as text", R"([{"url":"https://a/","title":"","at":"now"}])", 0},
      {"not an array", R"({"url":"https://a/","title":"","at":1})", 0},
  };
  for (const auto& r : rows) {
    dir.write("bookmarks.json", r.text);
    BookmarkStore store(dir.path());
    store.load();
    EXPECT_EQ(store.entries().size(), r.count) << r.name;
  }
  // A time written as null comes back as 0 instead of costing the whole list.
  dir.write("bookmarks.json", entriesToText(list));
  BookmarkStore store(dir.path());
  store.load();
  EXPECT_EQ(store.entries()[1].at, 0);
}

TEST(Bookmarks, TitleChangeFillsAnEmptyBookmarkTitleAndTheRecentVisit) {
  TempDir dir;
  BookmarkStore bookmarks(dir.path());
  HistoryStore history(dir.path());
  bookmarks.toggle("https://a.example/", "", kNow);
  bookmarks.toggle("https://b.example/", "Kept", kNow);
  history.recordVisit("https://a.example/", "", kNow);
  // One call updates both stores: the bookmark had no title and the visit is recent, so both take
  // the new one.
  titleChanged(history, bookmarks, "https://a.example/", "Now titled");
  titleChanged(history, bookmarks, "https://b.example/", "Not taken");
  EXPECT_EQ(bookmarks.entries()[0].title, "Now titled");
  EXPECT_EQ(bookmarks.entries()[1].title, "Kept");
  EXPECT_EQ(history.entries()[0].title, "Now titled");
  BookmarkStore reloaded(dir.path());
  reloaded.load();
  EXPECT_EQ(reloaded.entries()[0].title, "Now titled") << "saved at once";
}
