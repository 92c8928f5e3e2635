#include <gtest/gtest.h>

#include <string>

#include "core/stores/bookmark_import.h"
#include "common/fixed_now.h"
#include "common/temp_dir.h"

using namespace mirevo::stores;
using mirevo::testing::TempDir;
using nlohmann::json;

namespace {
using mirevo::testing::kNow;

// A profile's Bookmarks file as Chromium writes it: three-space indent, checksum, version,
// Windows-epoch microsecond dates as strings, guids, "url" and "folder" nodes, and the
// three fixed roots.
const char* const kChromiumBookmarks = R"json({
   "checksum": "5a4d2f1b9f0e3c7d8a6b4e2f1c0d9e8a",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13345678901234567",
            "date_last_used": "0",
            "guid": "8f3e7a52-1c4b-4d6e-9a0f-2b7c5d8e1f34",
            "id": "5",
            "meta_info": {
               "power_bookmark_meta": ""
            },
            "name": "The Noble Quran",
            "type": "url",
            "url": "https://quran.com/"
         }, {
            "children": [ {
               "date_added": "13345678905555555",
               "date_last_used": "13346000000000000",
               "guid": "0d2a6c1e-5b7f-4e3a-8c9d-1f2e3a4b5c6d",
               "id": "8",
               "name": "Khan Academy",
               "type": "url",
               "url": "https://www.khanacademy.org/"
            }, {
               "children": [ {
                  "date_added": "13345678907777777",
                  "date_last_used": "0",
                  "guid": "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",
                  "id": "10",
                  "name": "Wikipedia",
                  "type": "url",
                  "url": "https://en.wikipedia.org/wiki/Main_Page"
               }, {
                  "date_added": "13345678908888888",
                  "date_last_used": "0",
                  "guid": "b2c3d4e5-f6a7-4b8c-9d0e-1f2a3b4c5d6e",
                  "id": "11",
                  "name": "Bookmarklet",
                  "type": "url",
                  "url": "javascript:void(document.body.style.zoom=2)"
               } ],
               "date_added": "13345678906666666",
               "date_last_used": "0",
               "date_modified": "13345678908888888",
               "guid": "c3d4e5f6-a7b8-4c9d-8e0f-2a3b4c5d6e7f",
               "id": "9",
               "name": "Deeper",
               "type": "folder"
            } ],
            "date_added": "13345678904444444",
            "date_last_used": "0",
            "date_modified": "13345678907777777",
            "guid": "d4e5f6a7-b8c9-4d0e-9f1a-3b4c5d6e7f80",
            "id": "7",
            "name": "Learning",
            "type": "folder"
         } ],
         "date_added": "13345678900000000",
         "date_last_used": "0",
         "date_modified": "13345678904444444",
         "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908",
         "id": "1",
         "name": "Bookmarks bar",
         "type": "folder"
      },
      "other": {
         "children": [ {
            "date_added": "13345679000000000",
            "date_last_used": "0",
            "guid": "e5f6a7b8-c9d0-4e1f-8a2b-4c5d6e7f8091",
            "id": "12",
            "name": "Chromium settings",
            "type": "url",
            "url": "chrome://settings/"
         }, {
            "date_added": "13345679000000001",
            "date_last_used": "0",
            "guid": "f6a7b8c9-d0e1-4f2a-9b3c-5d6e7f8091a2",
            "id": "13",
            "name": "Example",
            "type": "url",
            "url": "http://example.org/"
         } ],
         "date_added": "13345678900000000",
         "date_last_used": "0",
         "date_modified": "13345679000000001",
         "guid": "82b081ec-3dd3-529c-8475-ab6c344590dd",
         "id": "2",
         "name": "Other bookmarks",
         "type": "folder"
      },
      "synced": {
         "children": [ {
            "date_added": "13345679100000000",
            "date_last_used": "0",
            "guid": "a7b8c9d0-e1f2-4a3b-8c4d-6e7f8091a2b3",
            "id": "14",
            "name": "Sunnah.com",
            "type": "url",
            "url": "https://sunnah.com/"
         } ],
         "date_added": "13345678900000000",
         "date_last_used": "0",
         "date_modified": "13345679100000000",
         "guid": "4cf2e351-0e85-532b-bb37-df045d8f8d0f",
         "id": "3",
         "name": "Mobile bookmarks",
         "type": "folder"
      }
   },
   "version": 1
}
)json";

std::vector<std::string> urlsOf(const BookmarkStore& store) {
  std::vector<std::string> out;
  for (const auto& e : store.entries()) out.push_back(e.url);
  return out;
}
}  // namespace

TEST(BookmarkImport, ChromiumProfileComesOverInTreeOrder) {
  TempDir home, data;
  home.write("chromium/Default/Bookmarks", kChromiumBookmarks);
  BookmarkStore store(data.path());
  store.toggle("http://example.org/", "Mine", kNow - 1);

  auto result = importBookmarks(store, "chrome", home.path(), kNow);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.found, 7u);
  EXPECT_EQ(result.added, 4u) << "bookmarklet, chrome:// page and the known URL are skipped";
  EXPECT_EQ(urlsOf(store), (std::vector<std::string>{"http://example.org/", "https://quran.com/",
                                                     "https://www.khanacademy.org/",
                                                     "https://en.wikipedia.org/wiki/Main_Page", "https://sunnah.com/"}));
  EXPECT_EQ(store.entries()[1].title, "The Noble Quran");
  EXPECT_EQ(store.entries()[1].folder, "");
  EXPECT_EQ(store.entries()[1].at, kNow);
  EXPECT_EQ(importToast(result), "4 bookmark(s) brought over");
  EXPECT_EQ(importReply(result), json::parse(R"({"ok":true,"found":7,"added":4})"));

  BookmarkStore reloaded(data.path());
  reloaded.load();
  EXPECT_EQ(reloaded.entries(), store.entries()) << "saved once after the import";

  auto again = importBookmarks(store, "chrome", home.path(), kNow + 1);
  EXPECT_EQ(again.found, 7u);
  EXPECT_EQ(again.added, 0u);
  EXPECT_EQ(importToast(again), "Those bookmarks are already here");
}

TEST(BookmarkImport, ProfilesAndBrowsersAreFoundInOrder) {
  TempDir home;
  const std::string one = R"({"roots":{"bookmark_bar":{"children":[{"type":"url","name":"N","url":"https://x/"}]}}})";
  home.write("google-chrome/Profile 10/Bookmarks", one);
  home.write("google-chrome/Profile 2/Bookmarks", one);
  home.write("google-chrome/Default/Bookmarks", one);
  home.write("google-chrome/System Profile/Bookmarks", one);
  home.write("google-chrome/Profile 3/Preferences", "{}");
  home.write("chromium/Default/Bookmarks", one);
  home.write("microsoft-edge/Default/Bookmarks", one);
  const auto base = home.path();
  EXPECT_EQ(bookmarkFiles("chrome", base),
            (std::vector<std::filesystem::path>{base / "google-chrome/Default/Bookmarks",
                                                base / "google-chrome/Profile 2/Bookmarks",
                                                base / "google-chrome/Profile 10/Bookmarks",
                                                base / "chromium/Default/Bookmarks"}));
  EXPECT_EQ(bookmarkFiles("edge", base), std::vector<std::filesystem::path>{base / "microsoft-edge/Default/Bookmarks"});
  EXPECT_TRUE(bookmarkFiles("firefox", base).empty());
  EXPECT_TRUE(bookmarkFiles("../google-chrome", base).empty());
}

TEST(BookmarkImport, OutcomesForMissingUnknownAndOddFiles) {
  struct Row {
    const char* name;
    const char* browser;
    const char* file;  // written to microsoft-edge/Default/Bookmarks when not null
    bool ok;
    std::size_t found;
  } rows[] = {
      {"browser not installed", "edge", nullptr, false, 0},
      {"unknown browser", "opera", "{}", false, 0},
      {"not JSON", "edge", "Bookmarks", true, 0},
      {"not an object", "edge", "[1,2]", true, 0},
      {"no roots", "edge", R"({"version":1})", true, 0},
      {"roots of wrong type", "edge", R"({"roots":[]})", true, 0},
      {"url node without a string url", "edge", R"({"roots":{"other":{"children":[{"type":"url","url":5}]}}})", true, 0},
      {"name missing reads as empty", "edge", R"({"roots":{"other":{"children":[{"type":"url","url":"https://n/"}]}}})", true, 1},
      {"other roots ignored", "edge", R"({"roots":{"custom_root":{"children":[{"type":"url","url":"https://n/"}]}}})", true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TempDir home, data;
    if (r.file) home.write("microsoft-edge/Default/Bookmarks", r.file);
    BookmarkStore store(data.path());
    auto result = importBookmarks(store, r.browser, home.path(), kNow);
    EXPECT_EQ(result.ok, r.ok);
    EXPECT_EQ(result.found, r.found);
    if (r.found == 0) {
      EXPECT_EQ(importToast(result), "No bookmarks were found there");
      EXPECT_FALSE(data.exists("bookmarks.json")) << "nothing added, nothing written";
    }
  }
  EXPECT_EQ(importReply(ImportResult{}), json::parse(R"({"ok":false})"));
}

TEST(BookmarkImport, DepthAndCountLimits) {
  // A chain of 45 folders below the bookmark bar, each holding one link: links sit one level
  // below their folder, so only those at levels 1 to 40 are visited.
  json node = {{"type", "folder"}, {"children", json::array()}};
  json* cursor = &node;
  for (int level = 1; level <= 45; ++level) {
    (*cursor)["children"].push_back({{"type", "url"}, {"name", "L"}, {"url", "https://l/" + std::to_string(level)}});
    (*cursor)["children"].push_back({{"type", "folder"}, {"children", json::array()}});
    cursor = &(*cursor)["children"][1];
  }
  auto deep = collectBookmarkPairs(json{{"roots", {{"bookmark_bar", node}}}}.dump(), kImportMaxPairs);
  ASSERT_EQ(deep.size(), 40u);
  EXPECT_EQ(deep.back().first, "https://l/40");

  json many = json::array();
  for (int i = 0; i < 3000; ++i) many.push_back({{"type", "url"}, {"name", ""}, {"url", "https://m/" + std::to_string(i)}});
  const std::string file = json{{"roots", {{"other", {{"children", many}}}}}}.dump();
  TempDir home, data;
  home.write("google-chrome/Default/Bookmarks", file);
  home.write("chromium/Default/Bookmarks", file);  // same links again
  BookmarkStore store(data.path());
  auto result = importBookmarks(store, "chrome", home.path(), kNow);
  EXPECT_EQ(result.found, 5000u) << "the cap covers all files together";
  EXPECT_EQ(result.added, 3000u);
}
