// The data files of the stores as they may be found on disk: bookmarks.json and
// history.json (one entry format), session.json and stats.json. Each reads back from its
// own text exactly as it was read.
#include "core/settings/stats.h"
#include "core/stores/entry.h"
#include "core/stores/history.h"
#include "core/stores/json_text.h"
#include "core/stores/session.h"
#include "core/stores/web_url.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const auto& folder = fuzz::scratchFolder();

  const stores::EntryList entries = stores::entriesFromText(text);
  const std::string entriesText = stores::entriesToText(entries);
  FUZZ_CHECK(stores::entriesFromText(entriesText) == entries, "%s", entriesText.c_str());

  // History as the browser loads it, with a visit recorded on top.
  fuzz::writeBytes(folder / stores::kHistoryFile, text);
  stores::HistoryStore history(folder);
  history.load();
  FUZZ_CHECK(history.entries().size() <= stores::kHistoryMax, "%zu entries", history.entries().size());
  history.recordVisit("https://example.com/", "Example", 1.7e12);
  history.find("example");
  FUZZ_CHECK(history.saveIfChanged(), "the history could not be written");
  stores::HistoryStore reread(folder);
  reread.load();
  FUZZ_CHECK(reread.entries() == history.entries(), "history changed on the way to disk");

  fuzz::writeBytes(folder / stores::kSessionFile, text);
  const auto session = stores::loadSession(folder);
  FUZZ_CHECK(session.size() <= stores::kSessionRestoreMax, "%zu tabs", session.size());
  for (const auto& u : session) FUZZ_CHECK(stores::isWebUrl(u), "%s", u.c_str());
  FUZZ_CHECK(stores::saveSession(folder, session) && stores::loadSession(folder) == session, "session round trip");

  settings::StatsStore stats(folder, std::string(text));
  stats.count("blocked", 1, 1.7e12);
  stats.setChromeDay("2030-01-02");
  stats.count("adsBlocked", 3, 1.7e12);
  FUZZ_CHECK(stats.save(), "the statistics could not be written");
  const settings::StatsStore restats = settings::StatsStore::load(folder);
  FUZZ_CHECK(stores::strictEqual(restats.record(), stats.record()), "%s", stores::dumpCompact(stats.record()).c_str());
  return 0;
}
