// When picture screening starts in a page: not for a page of plain text, but in the mutation
// callback that sees the first thing that may show a picture, before any script of the page
// runs again (and so before the next paint).
#include <gtest/gtest.h>

#include "engine_browser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

constexpr const char* kSite = "http://www.riverside-school.org";

// A text page whose script adds `add` to the body; the title says whether screening had
// started before (the root carries its look once it has) and right after the page's task.
std::string pageAdding(const std::string& add, const std::string& before = "") {
  return "<!doctype html><title>loading</title><p>Plain words only.</p><script>"
         "const root = document.documentElement;"
         "const was = root.hasAttribute('data-orvex-look');" +
         before +
         "document.body.insertAdjacentHTML('beforeend', " + nlohmann::json(add).dump() + ");"
         "queueMicrotask(() => { document.title = location.pathname + ': ' + was + ' ' + "
         "root.hasAttribute('data-orvex-look'); });"
         "</script>";
}

}  // namespace

TEST(PageBridgeOnEngine, ScreeningStartsWithTheFirstThingThatMayShowAPicture) {
  const struct {
    const char* name;
    std::string page;
    const char* title;
  } cases[] = {
      {"text", pageAdding("<p>More words.</p>"), "false false"},
      {"picture", pageAdding("<img src='/pixel.gif' alt=''>"), "false true"},
      {"inline background", pageAdding("<div style='width:200px;height:200px;background:url(/pixel.gif)'></div>"),
       "false true"},
      {"style sheet", pageAdding("<style>.hero{background-image:url(/pixel.gif)}</style>"), "false true"},
      {"linked sheet", pageAdding("<link rel=stylesheet href='/site.css'>"), "false true"},
      {"adopted sheet",
       pageAdding("<div class=hero></div>",
                  "const sheet = new CSSStyleSheet(); sheet.replaceSync('.hero{background:url(/pixel.gif)}');"
                  "document.adoptedStyleSheets = [sheet];"),
       "false true"},
  };
  testProxy().add(std::string(kSite) + "/site.css", ".hero{width:100px}", "text/css");
  EngineBrowser e({"about:blank"}, {{"warnInsecure", false}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  int n = 0;
  for (const auto& c : cases) {
    const std::string url = std::string(kSite) + "/start" + std::to_string(++n);
    testProxy().add(url, c.page);
    e.browser->command("navigate", {{"input", url}});
    const std::string prefix = "/start" + std::to_string(n) + ": ";
    ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title.rfind(prefix, 0) == 0; }, 15000)) << c.name;
    EXPECT_EQ(e.tab(id)->title, prefix + c.title) << c.name;
  }
}
