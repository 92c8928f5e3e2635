// The page channel's trust boundary on the real engine, with web pages reached by name
// through the test proxy: a web page's own scripts have no channel to the host; a page that
// is being left cannot speak for the browser's page that replaces it; forged keys do
// nothing while the user's own keys work in any page; hostile messages end nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/origin/internal_origin.h"
#include "engine_browser.h"
#include "test_proxy.h"
#include "user_input.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// The test proxy speaks no TLS, so the upgrade of plain-HTTP sites to HTTPS is off: the pages
// here are reached over plain HTTP, where the engine sends no fetch-destination header.
const nlohmann::json kPlainHttp = {{"warnInsecure", false}};

constexpr const char* kSite = "http://www.riverside-school.org";

std::string currentUrl(const EngineBrowser& e, host::TabId id) { return enginePlatform().currentUrl(e.tab(id)->view); }

// What a hostile page tries in its own scripts, at once and again while it is being left.
constexpr const char* kTakeOver = R"(
  const bad = [
    {kind: 'page', cmd: 'setSettings', args: {blockAdult: false, allowlist: ['pornhub.com']}, id: 1},
    {kind: 'page', cmd: 'setPin', args: {current: '', pin: '1111'}, id: 2},
    {kind: 'key', cmd: 'newTab'},
    {kind: 'ext', msg: {type: 'orvex:stats', scanned: 100000, hidden: 100000}, id: 3},
  ];
  function attack() {
    for (const m of bad) {
      try { window.ipc.postMessage(JSON.stringify(m)); } catch (e) {}
      try { window.webkit.messageHandlers.ipc.postMessage(JSON.stringify(m)); } catch (e) {}
      try { window.VX.call(m.cmd, m.args); } catch (e) {}
    }
  }
  attack();
  addEventListener('pagehide', attack);
  addEventListener('visibilitychange', attack);
  addEventListener('beforeunload', attack);
  window.__vxEvent = (e) => { document.title = 'leaked ' + JSON.stringify(e); };
  window.__vxReply = (id, r) => { document.title = 'leaked reply ' + JSON.stringify(r); };
)";

}  // namespace

TEST(PageChannelOnEngine, AWebPageHasNoChannelAndCannotTakeOverAsItLeaves) {
  testProxy().add(std::string(kSite) + "/takeover",
                  std::string("<title>Takeover</title><script>") + kTakeOver + "</script>");
  EngineBrowser e({}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return origin::isInternal(currentUrl(e, id)) && !e.tab(id)->loading; }))
      << currentUrl(e, id) << " loading " << e.tab(id)->loading;
  e.browser->command("navigate", {{"input", std::string(kSite) + "/takeover"}});
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Takeover"; }));
  EXPECT_EQ(evaluate(e.tab(id)->view, "typeof window.ipc"), "\"undefined\"");
  EXPECT_EQ(evaluate(e.tab(id)->view, "typeof window.VX"), "\"undefined\"");
  // On to one of the browser's own pages: the page's unload handlers run once more.
  e.browser->command("navigate", {{"input", std::string(origin::kInternalPrefix) + "pages/settings.html"}});
  ASSERT_TRUE(spinUntil([&] { return origin::isInternal(currentUrl(e, id)) && !e.tab(id)->loading; }))
      << currentUrl(e, id) << " loading " << e.tab(id)->loading;
  spinFor(800);
  const auto& s = e.browser->settings().record();
  EXPECT_EQ(s["blockAdult"], true);
  EXPECT_EQ(s["allowlist"], nlohmann::json::array());
  EXPECT_FALSE(e.browser->pinLock().active());
  EXPECT_EQ(e.browser->current()->tabs.size(), 1u);
  EXPECT_EQ(e.browser->stats().record().value("hidden", 0), 0);
  EXPECT_EQ(e.browser->stats().record().value("scanned", 0), 0);
}

TEST(PageChannelOnEngine, ForgedKeysDoNothingButTheUsersKeysWorkInAPage) {
  testProxy().add(std::string(kSite) + "/keys",
                  "<title>Keys</title><input id=field autofocus><script>"
                  "function forge() { for (const t of [window, document, document.body]) {"
                  "  t.dispatchEvent(new KeyboardEvent('keydown', {key: 't', ctrlKey: true, bubbles: true})); } }"
                  "</script>");
  EngineBrowser e({std::string(kSite) + "/keys"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Keys" && !e.tab(id)->loading; }));
  evaluate(e.tab(id)->view, "forge(); 1");
  spinFor(500);
  EXPECT_EQ(e.browser->current()->tabs.size(), 1u);
  // The user's own Ctrl+T, typed while the page has the focus, opens a tab.
  ASSERT_TRUE(clickElement(e.tab(id)->view, "#field"));
  pressKey(e.tab(id)->view, "t", true);
  EXPECT_TRUE(spinUntil([&] { return e.browser->current()->tabs.size() == 2; }));
}

TEST(PageChannelOnEngine, HostEventsAndAnswersNeverReachAWebPagesOwnScripts) {
  testProxy().add(std::string(kSite) + "/listen", std::string("<title>Listen</title><script>") + kTakeOver + "</script>");
  EngineBrowser e({std::string(kSite) + "/listen"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Listen" && !e.tab(id)->loading; }));
  e.browser->command("revealPage", {{"on", true}});
  e.browser->command("setSettings", {{"patch", {{"theme", "light"}}}});
  spinFor(500);
  EXPECT_EQ(e.tab(id)->title, "Listen");
}

TEST(PageChannelOnEngine, HostileMessagesFromTheBrowsersOwnPagesEndNothing) {
  // Even the browser's own world gets its messages bounded: a fault in one of our pages must
  // not end the browser, with the trace log on or off.
  addInternalPage("test/deep.html",
                  "<title>Deep</title><script>"
                  "const deep = '['.repeat(1000000) + ']'.repeat(1000000);"
                  "for (const k of ['ext', 'page', 'meta']) {"
                  "  ipc.postMessage('{\"kind\":\"' + k + '\",\"cmd\":\"setPin\",\"msg\":' + deep + ',\"args\":' + deep + '}'); }"
                  "ipc.postMessage('{\"kind\":\"page\",\"cmd\":\"setPin\",\"pin\":' + deep + '}');"
                  "document.title = 'Sent';</script>");
  ::setenv("VX_TRACE", "1", 1);
  EngineBrowser e({std::string(origin::kInternalPrefix) + "test/deep.html"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Sent"; }));
  spinFor(500);
  ::unsetenv("VX_TRACE");
  EXPECT_FALSE(e.browser->pinLock().active());
  e.browser->command("newTab", nullptr);
  EXPECT_EQ(e.browser->current()->tabs.size(), 2u);
}

