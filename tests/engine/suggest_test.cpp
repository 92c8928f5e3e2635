// The address bar's suggestions as a person sees them: real key presses in the chrome's
// address field, the rows the chrome draws from the host's answer, and a row picked with
// the keyboard.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine_browser.h"
#include "host/pages.h"
#include "user_input.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// The rows the list shows, each as "kind|title|host".
std::vector<std::string> shownRows(platform::ViewId chrome) {
  const std::string text = evaluate(chrome,
                                    "JSON.stringify(document.getElementById('suggest').hidden ? [] :"
                                    " [...document.querySelectorAll('#suggest .sg-row')].map(r =>"
                                    " r.className.match(/sg-(\\w+)/g).pop().slice(3) + '|' +"
                                    " r.querySelector('.sg-title').textContent + '|' +"
                                    " (r.querySelector('.sg-host') ? r.querySelector('.sg-host').textContent : '')))");
  if (text.empty()) return {};
  // The script's result is a JSON string holding the JSON array.
  return nlohmann::json::parse(nlohmann::json::parse(text).get<std::string>()).get<std::vector<std::string>>();
}

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& r : rows) out += r + "\n";
  return out;
}

// Replaces what the address field holds with `text`, typed key by key.
void typeIntoAddress(platform::ViewId chrome, const std::string& text) {
  pressKey(chrome, "a", true);
  typeText(chrome, text);
}

}  // namespace

TEST(SuggestionsOnEngine, CalculatorActionsAndNeverABlockedSite) {
  EngineBrowser e({}, {{"customBlock", {"blocked.example"}}}, [](const std::filesystem::path& dir) {
    std::ofstream(dir / "bookmarks.json")
        << R"([{"url":"https://fine.example/recipes","title":"Recipes that work","at":1700000000000},)"
           R"({"url":"https://blocked.example/recipes","title":"Recipes from a blocked site","at":1700000000001}])";
  });
  ASSERT_TRUE(e.chromeReady());
  const platform::ViewId chrome = e.browser->current()->chrome;
  ASSERT_TRUE(clickElement(chrome, "#address"));
  ASSERT_TRUE(spinUntil([&] { return evaluate(chrome, "document.activeElement.id") == "\"address\""; }));
  spinFor(200);

  typeIntoAddress(chrome, "2+3*4");
  std::vector<std::string> rows;
  EXPECT_TRUE(spinUntil([&] {
    rows = shownRows(chrome);
    return !rows.empty() && rows.back() == "search|2+3*4|";
  }, 5000)) << joined(rows);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "calc|= 14|");

  typeIntoAddress(chrome, "recipes");
  EXPECT_TRUE(spinUntil([&] {
    rows = shownRows(chrome);
    return !rows.empty() && rows.back() == "search|recipes|";
  }, 5000)) << joined(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"bookmark|Recipes that work|fine.example", "search|recipes|"}));

  typeIntoAddress(chrome, "sett");
  EXPECT_TRUE(spinUntil([&] {
    rows = shownRows(chrome);
    return !rows.empty() && rows.back() == "search|sett|";
  }, 5000)) << joined(rows);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "action|Settings|");

  // Down to the action and Enter: the settings page opens.
  pressKey(chrome, "Down");
  pressKey(chrome, "Return");
  EXPECT_TRUE(spinUntil([&] {
    const auto* w = e.browser->current();
    const auto* t = w ? w->tab(w->active) : nullptr;
    return t && t->url == host::kSettingsPage;
  }, 10000));
}
