// When picture screening starts in a page: not for a page of plain text, but in the mutation
// callback that sees the first thing that may show a picture, before any script of the page
// runs again (and so before the next paint).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/fs/files.h"
#include "engine_browser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

constexpr const char* kSite = "http://www.riverside-school.org";

// A text page whose script adds `add` to the body; the title says whether screening had
// started before (the root carries the cover's filter once it has) and right after the page's task.
std::string pageAdding(const std::string& add, const std::string& before = "") {
  return "<!doctype html><title>loading</title><p>Plain words only.</p><script>"
         "const root = document.documentElement;"
         "const started = () => root.style.getPropertyValue('--orvex-filter') !== '';"
         "const was = started();" +
         before +
         "document.body.insertAdjacentHTML('beforeend', " + nlohmann::json(add).dump() + ");"
         "queueMicrotask(() => { document.title = location.pathname + ': ' + was + ' ' + "
         "started(); });"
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

// The screening script is compiled when screening starts, with an eval in the browser's
// own world: a page whose content policy forbids eval, by header or by meta element, must
// not keep its pictures from being judged (they would stay covered for good).
TEST(PageBridgeOnEngine, ScreeningRunsUnderAPageContentPolicyThatForbidsEval) {
  const std::string policy = "default-src 'self'; script-src 'self' 'unsafe-inline'";
  const std::string body =
      "<title>loading</title><img id=p src='/pixel.gif' alt=''><script>"
      "let evalBlocked = false; try { eval('1'); } catch (e) { evalBlocked = true; }"
      "addEventListener('load', () => setTimeout(() => { document.title = location.pathname + ': eval ' + (evalBlocked ? 'blocked' : 'allowed') +"
      " ', picture ' + document.getElementById('p').getAttribute('data-orvex'); }, 300));</script>";
  static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff,
                                      0xff, 0x21, 0xf9, 4, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44,
                                      1, 0, 0x3b};
  testProxy().add(std::string(kSite) + "/pixel.gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif), "image/gif");
  const struct {
    const char* name;
    std::string type;
    std::string page;
  } cases[] = {
      // The proxy writes the type line as given, so the policy header rides along with it.
      {"header", "text/html; charset=utf-8\r\nContent-Security-Policy: " + policy, "<!doctype html>" + body},
      {"meta", "text/html; charset=utf-8",
       "<!doctype html><meta http-equiv=Content-Security-Policy content=\"" + policy + "\">" + body},
  };
  EngineBrowser e({"about:blank"}, {{"warnInsecure", false}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  int n = 0;
  for (const auto& c : cases) {
    const std::string url = std::string(kSite) + "/policy" + std::to_string(++n);
    testProxy().add(url, c.page, c.type);
    e.browser->command("navigate", {{"input", url}});
    const std::string prefix = "/policy" + std::to_string(n) + ": ";
    ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title.rfind(prefix, 0) == 0; }, 15000)) << c.name;
    // The page's own eval is refused, so the policy is in force; the picture was judged.
    EXPECT_EQ(e.tab(id)->title, prefix + "eval blocked, picture safe") << c.name;
  }
}

// The user-level guard sheet covers a picture that waits for its verdict with the look the
// settings ask for, from the first paint, and a change of look restyles the open page.
TEST(PageBridgeOnEngine, TheGuardCoversAWaitingPictureWithTheLookOfTheSettings) {
  const auto cat = fs::readFile(std::filesystem::path(MIREVO_SOURCE_TREE) / "tools/bench-ai/pictures/chelsea.jpg");
  ASSERT_TRUE(cat.has_value());
  testProxy().add(std::string(kSite) + "/cat.jpg", *cat, "image/jpeg");
  // The page claims the switch our own pages use to keep the guard off; a web page may not.
  testProxy().add(std::string(kSite) + "/guard",
                  "<!doctype html><html data-orvex-off><title>guard</title><img id=p src='/cat.jpg'></html>");
  // No AI view runs here, so the picture waits for its verdict for as long as the test looks.
  EngineBrowser e({"about:blank"}, {{"warnInsecure", false}, {"blurAmount", 20}, {"failClosed", true}});
  const host::Tab& tab = e.browser->current()->tabs[0];
  e.browser->command("navigate", {{"input", std::string(kSite) + "/guard"}});
  ASSERT_TRUE(spinUntil([&] { return tab.title == "guard"; }, 15000));
  const auto filter = [&] { return evaluate(tab.view, "getComputedStyle(document.getElementById('p')).filter"); };
  EXPECT_TRUE(spinUntil([&] { return filter().find("blur(20px)") != std::string::npos; }, 10000)) << filter();
  EXPECT_EQ(filter().find("brightness(0)"), std::string::npos) << filter();

  e.browser->command("setSettings", {{"patch", {{"cover", "solid"}, {"blurAmount", 36}}}});
  EXPECT_TRUE(spinUntil([&] { return filter().find("blur(36px) brightness(0)") != std::string::npos; }, 10000))
      << filter();
}
