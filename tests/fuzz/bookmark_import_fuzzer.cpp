// Another browser's Bookmarks file, read for import.
#include "core/stores/bookmark_import.h"
#include "core/stores/bookmarks.h"
#include "core/stores/web_url.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const auto pairs = stores::collectBookmarkPairs(text, 50);
  FUZZ_CHECK(pairs.size() <= 50, "%zu pairs", pairs.size());

  // The whole import, from a profile folder of a browser's configuration folder.
  const auto config = fuzz::scratchFolder() / "config";
  std::filesystem::create_directories(config / "chromium" / "Default");
  fuzz::writeBytes(config / "chromium" / "Default" / "Bookmarks", text);
  std::filesystem::remove(fuzz::scratchFolder() / stores::kBookmarksFile);
  stores::BookmarkStore store(fuzz::scratchFolder());
  const stores::ImportResult result = stores::importBookmarks(store, "chrome", config, 1.7e12);
  FUZZ_CHECK(result.ok, "a readable file must import");
  FUZZ_CHECK(result.added <= result.found && result.found <= stores::kImportMaxPairs, "%zu of %zu", result.added,
             result.found);
  FUZZ_CHECK(store.entries().size() == result.added, "%zu kept, %zu added", store.entries().size(), result.added);
  for (const auto& e : store.entries()) {
    FUZZ_CHECK(stores::isWebUrl(e.url), "%s", e.url.c_str());
    FUZZ_CHECK(store.contains(e.url), "%s", e.url.c_str());
  }
  if (result.added > 0) {
    stores::BookmarkStore reread(fuzz::scratchFolder());
    reread.load();
    FUZZ_CHECK(reread.entries() == store.entries(), "the imported bookmarks changed on the way to disk");
  }
  stores::importToast(result);
  return 0;
}
