// A quick typist in the address bar: a burst of real key presses (one every 20 ms, 50 keys a
// second) with a full history behind the suggestions. Every key must reach the field in
// order and the list must end up answering the whole text. How long each key took to show is
// printed (and recorded as test properties) for the performance notes; it is measured, never
// asserted, because a shared machine makes any fixed limit flaky.
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine_browser.h"
#include "user_input.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// The most history the browser keeps, so that every question costs the host its full work.
void fillHistory(const std::filesystem::path& dataDir) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < 5000; ++i) {
    const std::string site = "site" + std::to_string(i % 700) + ".example";
    list.push_back({{"url", "https://www." + site + "/page/" + std::to_string(i)},
                    {"title", "Visited page " + std::to_string(i) + " of " + site},
                    {"at", 1.7e12 + i * 1000.0},
                    {"folder", ""}});
  }
  std::ofstream(dataDir / "history.json") << list.dump();
}

// Watches the field from inside the page: for every input event, the length of the text, when
// the event ran and when the next frame began (the frame that shows the key); and every
// suggestion answer that reached the page.
constexpr const char* kProbe = R"JS(
(function(){
  var a = document.getElementById('address');
  window.__typing = { echo: [], answers: [] };
  a.addEventListener('input', function(){
    var n = a.value.length, t = Date.now();
    requestAnimationFrame(function(){ window.__typing.echo.push([n, t, Date.now()]); });
  });
  var answer = VXShell.suggestions;
  VXShell.suggestions = function(seq, list){
    window.__typing.answers.push([seq, a.value, Array.isArray(list) ? list.length : -1]);
    return answer.apply(this, arguments);
  };
  return true;
})())JS";

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

TEST(TypingInTheAddressBar, ABurstOfKeysShowsEveryKeyAndEndsWithTheListForTheWholeText) {
  EngineBrowser e({}, nlohmann::json::object(), fillHistory);
  ASSERT_TRUE(e.chromeReady());
  const platform::ViewId chrome = e.browser->current()->chrome;
  ASSERT_TRUE(clickElement(chrome, "#address"));
  ASSERT_TRUE(spinUntil([&] { return evaluate(chrome, "document.activeElement.id") == "\"address\""; }));
  spinFor(200);
  ASSERT_EQ(evaluate(chrome, kProbe), "true");

  // 25 keys in about half a second; the text matches no visited site, so nothing completes
  // inline and the field must hold exactly what was typed.
  const std::string text = "the quick brown fox jumps";
  std::vector<double> sentAt;
  for (char c : text) {
    sentAt.push_back(static_cast<double>(g_get_real_time()) / 1000.0);
    typeText(chrome, std::string(1, c));
  }
  const std::string want = nlohmann::json(text).dump();
  ASSERT_TRUE(spinUntil([&] { return evaluate(chrome, "document.getElementById('address').value") == want; }, 5000))
      << evaluate(chrome, "document.getElementById('address').value");
  // The list ends up open with the answer to the whole text (at least the search row).
  ASSERT_TRUE(spinUntil([&] {
    return evaluate(chrome, "!document.getElementById('suggest').hidden && "
                            "window.__typing.answers.length > 0 && "
                            "window.__typing.answers[window.__typing.answers.length - 1][1] === " + want) == "true";
  }, 5000)) << evaluate(chrome, "JSON.stringify(window.__typing.answers)");
  spinFor(300);
  EXPECT_EQ(evaluate(chrome, "document.getElementById('address').value"), want) << "a late answer changed the field";

  // The script's result is the JSON text of the probe, itself given as a JSON string.
  const auto probe =
      nlohmann::json::parse(nlohmann::json::parse(evaluate(chrome, "JSON.stringify(window.__typing)")).get<std::string>());
  const auto& echo = probe["echo"];
  ASSERT_FALSE(echo.empty());
  // Every key arrived, in order: the lengths seen by the input events only grow, up to the end.
  int last = 0;
  for (const auto& row : echo) {
    EXPECT_GT(row[0].get<int>(), last) << probe.dump();
    last = row[0].get<int>();
  }
  EXPECT_EQ(last, static_cast<int>(text.size()));
  const std::size_t answers = probe["answers"].size();

  // Measured: from the key press in the UI process to the frame that shows it.
  std::vector<double> shown;
  for (const auto& row : echo) {
    const auto n = static_cast<std::size_t>(row[0].get<int>());
    if (n >= 1 && n <= sentAt.size()) shown.push_back(row[2].get<double>() - sentAt[n - 1]);
  }
  const double p50 = percentile(shown, 0.5), p90 = percentile(shown, 0.9), worst = percentile(shown, 1.0);
  const double lastShown = echo.back()[2].get<double>() - sentAt.back();
  std::cout << "typing: " << text.size() << " keys, echo ms p50 " << p50 << " p90 " << p90 << " max " << worst
            << ", last key shown after " << lastShown << " ms, " << answers << " answers drawn\n";
  RecordProperty("echo_p50_ms", std::to_string(p50));
  RecordProperty("echo_max_ms", std::to_string(worst));
  RecordProperty("answers", std::to_string(answers));
}
