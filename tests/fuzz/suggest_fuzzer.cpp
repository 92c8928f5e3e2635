// The address bar's suggestions and calculator, on every keystroke: any typed text (and any
// history) gives a bounded list whose last row is the search for that text, offers no
// target twice and no refused site, and a calculator answer is always a plain finite number.
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/filter/host_names.h"
#include "core/stores/unicode_text.h"
#include "core/suggest/calculator.h"
#include "core/suggest/suggestions.h"
#include "core/text/utf8.h"
#include "core/url/serialised_url.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

namespace {

void checkAnswer(const std::string& answer) {
  FUZZ_CHECK(!answer.empty() && answer != "-0", "%s", answer.c_str());
  FUZZ_CHECK(answer.find_first_not_of("-0123456789.") == std::string::npos, "%s", answer.c_str());
  double v = 0;
  auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), v);
  FUZZ_CHECK(ec == std::errc() && end == answer.data() + answer.size(), "%s", answer.c_str());
  FUZZ_CHECK(std::isfinite(v) && std::fabs(v) <= 1e15, "%s", answer.c_str());
}

std::string keyOf(const std::string& target) {
  std::string_view t = target;
  while (!t.empty() && t.back() == '/') t.remove_suffix(1);
  return stores::lowerCase(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first line is what was typed; the others are history entries (address, tab, title),
  // every third of them a bookmark and every fifth an open tab.
  const std::string_view input = fuzz::asText(data, size);
  const std::size_t nl = input.find('\n');
  const std::string typed(input.substr(0, nl));
  stores::EntryList history, bookmarks;
  std::vector<suggest::TabInfo> tabs;
  if (nl != std::string_view::npos) {
    std::string_view rest = input.substr(nl + 1);
    for (std::uint32_t i = 1; !rest.empty() && i < 200; ++i) {
      const std::string_view line = rest.substr(0, rest.find('\n'));
      rest.remove_prefix(std::min(rest.size(), line.size() + 1));
      const std::size_t tab = line.find('\t');
      stores::Entry e{std::string(line.substr(0, tab)), tab == std::string_view::npos ? "" : std::string(line.substr(tab + 1)),
                      double(i), ""};
      if (i % 5 == 0) tabs.push_back({e.title, i, e.url});
      (i % 3 == 0 ? bookmarks : history).push_back(std::move(e));
    }
  }
  // Refuse every site whose name has an even length, so the gate has work to do.
  auto blocked = [](std::string_view site) { return site.size() % 2 == 0; };
  suggest::Sources s;
  s.bookmarks = bookmarks;
  s.history = history;
  s.tabs = tabs;
  s.siteName = [](std::string_view address) {
    auto u = url::readSerialisedUrl(address);
    return u ? filter::normaliseHost(u->hostname) : std::string();
  };
  s.blocked = blocked;

  if (auto answer = suggest::calculate(typed)) checkAnswer(*answer);

  const auto list = suggest::buildSuggestions(typed, s);
  const std::string_view trimmed = stores::trimUnicode(typed);
  if (trimmed.empty() || trimmed.size() > suggest::kMaxTypedBytes) {
    FUZZ_CHECK(list.empty(), "%zu rows for an empty or long text", list.size());
    return 0;
  }
  FUZZ_CHECK(!list.empty() && list.size() <= suggest::kMaxItems, "%zu rows", list.size());
  FUZZ_CHECK(list.back().kind == "search" && list.back().url == trimmed && list.back().host.empty(), "%s",
             list.back().kind.c_str());
  FUZZ_CHECK(list.back().title == text::firstCodePoints(trimmed, suggest::kSearchTitleChars), "search title");
  std::set<std::string> keys;
  static const std::set<std::string> kinds = {"calc", "action", "tab", "site", "fix", "history", "bookmark"};
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    const auto& item = list[i];
    FUZZ_CHECK(kinds.count(item.kind), "kind %s", item.kind.c_str());
    FUZZ_CHECK(keys.insert(keyOf(item.url)).second, "%s offered twice", item.url.c_str());
    FUZZ_CHECK(item.host.empty() || !blocked(item.host), "refused %s offered", item.host.c_str());
    if (item.kind == "calc") {
      FUZZ_CHECK(i == 0 && item.title == "= " + item.url, "%s", item.title.c_str());
      checkAnswer(item.url);
    }
  }
  return 0;
}
