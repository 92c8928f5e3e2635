// Every data file may be damaged on disk. Whatever it holds, loading must not crash, must
// give that file's defaults, must leave the file alone, and the next save must replace it.
#include <gtest/gtest.h>

#include <string>

#include "core/pin/pin_lock.h"
#include "core/settings/settings_defaults.h"
#include "core/settings/settings_store.h"
#include "core/settings/stats.h"
#include "core/stores/bookmark_import.h"
#include "core/stores/bookmarks.h"
#include "core/stores/history.h"
#include "core/stores/json_text.h"
#include "core/stores/session.h"
#include "common/fixed_now.h"
#include "common/temp_dir.h"

using namespace mirevo;
using mirevo::testing::TempDir;
using nlohmann::json;

namespace {

using mirevo::testing::kNow;

// The text is a std::string because some rows hold NUL bytes, where a C string would end early.
struct Garbage {
  const char* name;
  std::string text;
};

// The rows mix text that is not JSON, JSON of the wrong shape, and input that is hard on a parser,
// such as 200000 nested brackets, which can exhaust the stack of a recursive one. Rows with NUL
// bytes pass their length explicitly (4 and 16); without it the string would stop at the first
// NUL.
std::vector<Garbage> garbage() {
  return {
      {"empty", ""},
      {"not JSON", "settings? what settings"},
      {"cut short", R"({"enabled":tr)"},
      {"NUL bytes", std::string("{\0\0}", 4)},
      {"null", "null"},
      {"number", "42"},
      {"string", R"("{}")"},
      {"array of numbers", "[1,2,3]"},
      {"array of arrays", "[[],[{}]]"},
      {"array of wrong entries", R"([{"url":1,"title":[],"at":"x"}])"},
      {"deep nesting", std::string(200000, '[') + std::string(200000, ']')},
      {"deep nesting in an object", "{\"enabled\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"number beyond double", R"({"scanned":1e400})"},
      {"huge integer", "[18446744073709551616123]"},
      {"invalid UTF-8", "[\"\xff\xfe\xfd\"]"},
      {"invalid UTF-8 in a key", "{\"\xc3\x28\":1}"},
      {"lone surrogate", R"({"title":"\udc00"})"},
      {"binary noise", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
  };
}

// The state each loader must fall back to.
void expectDefaults(const TempDir& dir, const std::string& text) {
  const auto settingsStore = settings::SettingsStore::load(dir.path());
  // The record built from no text at all is the yardstick, so a damaged file must give the same
  // settings as a missing one.
  EXPECT_EQ(settingsStore.record(), settings::recordFromText(std::nullopt)) << "settings";

  const auto stats = settings::StatsStore::load(dir.path());
  EXPECT_EQ(stats.record(), json::parse(R"({"scanned":0,"hidden":0,"blocked":0,"adsBlocked":0})")) << "stats";

  stores::BookmarkStore bookmarks(dir.path());
  bookmarks.load();
  EXPECT_TRUE(bookmarks.entries().empty()) << "bookmarks";

  stores::HistoryStore history(dir.path());
  history.load();
  EXPECT_TRUE(history.entries().empty()) << "history";

  EXPECT_TRUE(stores::loadSession(dir.path()).empty()) << "session";

  pin::PinLock lock(dir.path());
  // The lock is the exception to falling back to an open default: if damage switched it off,
  // spoiling the file would be enough to get past the PIN.
  EXPECT_TRUE(lock.active()) << "a damaged lock file still locks";
  EXPECT_EQ(lock.check("1234", kNow).message, "Wrong PIN");

  // The import writes to a directory of its own, so it cannot touch the damaged bookmarks.json
  // that is compared below. An unreadable source is reported as ok with nothing found, not as an
  // error.
  stores::BookmarkStore target(dir.path() / "import-target");
  auto imported = stores::importBookmarks(target, "chrome", dir.path() / "config", kNow);
  EXPECT_TRUE(imported.ok);
  EXPECT_EQ(imported.found, 0u) << "import";

  // Runs after the loads above, so a loader that rewrote, moved or deleted its file would be
  // noticed here.
  for (const char* file : {"settings.json", "stats.json", "bookmarks.json", "history.json", "session.json", "lock.json"}) {
    EXPECT_EQ(dir.read(file), text) << file << " must be left in place";
  }
}

}  // namespace

TEST(GarbageFiles, EveryStoreLoadsDefaultsAndTheNextSaveRepairs) {
  for (const auto& g : garbage()) {
    SCOPED_TRACE(g.name);
    TempDir dir;
    for (const char* file : {"settings.json", "stats.json", "bookmarks.json", "history.json", "session.json", "lock.json"}) {
      dir.write(file, g.text);
    }
    dir.write("config/google-chrome/Default/Bookmarks", g.text);
    // Must come before the saves below, because it expects the files to hold the garbage byte for
    // byte.
    expectDefaults(dir, g.text);

    auto settingsStore = settings::SettingsStore::load(dir.path());
    // The stores differ in when they write. Merging settings and toggling a bookmark reach the
    // disk by themselves, while stats and history change only in memory until their save call.
    settingsStore.merge(json{{"theme", "light"}});
    auto stats = settings::StatsStore::load(dir.path());
    stats.count("scanned", 1, kNow);
    stats.save();
    stores::BookmarkStore bookmarks(dir.path());
    bookmarks.load();
    bookmarks.toggle("https://a.example/", "A", kNow);
    stores::HistoryStore history(dir.path());
    history.load();
    history.recordVisit("https://a.example/", "A", kNow);
    history.saveIfChanged();
    stores::saveSession(dir.path(), {"https://a.example/"});
    pin::PinLock lock(dir.path());
    lock.setPin("1234");

    EXPECT_EQ(settings::SettingsStore::load(dir.path()).record()["theme"], "light");
    EXPECT_EQ(settings::StatsStore::load(dir.path()).record()["scanned"], 1);
    stores::BookmarkStore bookmarksAgain(dir.path());
    bookmarksAgain.load();
    // Exactly one entry: the new one is there and the garbage added none.
    EXPECT_EQ(bookmarksAgain.entries().size(), 1u);
    stores::HistoryStore historyAgain(dir.path());
    historyAgain.load();
    EXPECT_EQ(historyAgain.entries().size(), 1u);
    EXPECT_EQ(stores::loadSession(dir.path()).size(), 1u);
    // The lock object that read the damaged file is asked again, so setting a PIN must also
    // replace the state it started with.
    EXPECT_TRUE(lock.check("1234", kNow).ok);
  }
}

// These files are valid JSON of the right outer shape, so the damage has to be contained member by
// member instead of resetting the whole file.
TEST(GarbageFiles, RightShapeWrongMemberTypesReadAsThePartsSay) {
  TempDir dir;
  dir.write("settings.json",
            R"({"hideWomenFaces":"yes","blurAmount":"big","customBlock":[1,"a.com",null],"pausedUntil":1e308,)"
            R"("prayer":7,"theme":null,"enabled":{"on":true}})");
  dir.write("stats.json", R"({"scanned":-1e308,"today":[],"hidden":{"a":1}})");
  dir.write("lock.json", R"({"salt":"x","hash":"y","fails":-1,"wait_until":0})");
  dir.write("session.json", R"([null,{"url":"https://a/"},["https://b/"],"https://c/"])");

  const auto record = settings::SettingsStore::load(dir.path()).record();
  EXPECT_EQ(record["hideWomenFaces"], "yes") << "kept as it is, and no migration: the member exists";
  // A switch that is not a boolean reads as off, whether it holds the text "yes" or an object,
  // though the record itself keeps "yes".
  EXPECT_FALSE(settings::readSwitch(record, "hideWomenFaces"));
  EXPECT_FALSE(settings::readSwitch(record, "enabled"));
  EXPECT_EQ(settings::readNumber(record, "blurAmount"), 0);
  // Only the text elements survive: the 1 and the null around "a.com" are dropped.
  EXPECT_EQ(settings::readTextList(record, "customBlock"), std::vector<std::string>{"a.com"});
  EXPECT_EQ(settings::readNumber(record, "pausedUntil"), 1e308);
  // A null theme is replaced by the default, unlike the wrong-typed switch above, which stays in
  // the record.
  EXPECT_EQ(record["theme"], "dark");

  auto stats = settings::StatsStore::load(dir.path());
  stats.count("scanned", 2, kNow);
  stats.count("hidden", 1, kNow);
  // Counting 2 gives 2, so the stored -1e308 was treated as 0. In the same way "today" changes
  // from an array to an object that holds counters.
  EXPECT_EQ(stats.record()["scanned"], 2);
  EXPECT_EQ(stats.record()["hidden"], 1);
  EXPECT_EQ(stats.record()["today"]["scanned"], 2);

  EXPECT_EQ(pin::PinLock(dir.path()).check("1234", kNow).message, "Wrong PIN");
  // Only plain strings at the top level count as URLs; an object or a list that contains one is
  // not searched.
  EXPECT_EQ(stores::loadSession(dir.path()), std::vector<std::string>{"https://c/"});
}
