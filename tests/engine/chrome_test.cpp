// The browser's own frame used as a person would use it: real key presses and clicks in the
// chrome page, with the outcome checked in the host.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "core/pin/pin_lock.h"
#include "engine_browser.h"
#include "test_server.h"
#include "user_input.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

const host::Tab* activeTab(EngineBrowser& e) {
  const auto* w = e.browser->current();
  return w ? w->tab(w->active) : nullptr;
}

}  // namespace

TEST(ChromeAsAUser, AddressBarTabsAndKeyboard) {
  TestServer server;
  server.add("/one", "<title>Page one</title>one");
  EngineBrowser e({});
  ASSERT_TRUE(e.chromeReady());
  const platform::ViewId chrome = e.browser->current()->chrome;

  // Type an address and press Enter.
  ASSERT_TRUE(clickElement(chrome, "#address"));
  // The field selects its text just after it gains focus; a person starts typing later.
  ASSERT_TRUE(spinUntil([&] { return evaluate(chrome, "document.activeElement.id") == "\"address\""; }));
  spinFor(200);
  typeText(chrome, server.url("/one"));
  EXPECT_TRUE(spinUntil([&] {
    return evaluate(chrome, "document.getElementById('address').value") == "\"" + server.url("/one") + "\"";
  }, 5000)) << evaluate(chrome, "document.getElementById('address').value");
  pressKey(chrome, "Return");
  ASSERT_TRUE(spinUntil([&] { return activeTab(e) && activeTab(e)->title == "Page one"; }));
  const host::TabId first = e.browser->current()->active;

  // A new tab from the keyboard, then back to the first with Ctrl+Tab.
  ASSERT_TRUE(clickElement(chrome, "#titleSpace"));
  pressKey(chrome, "t", true);
  ASSERT_TRUE(spinUntil([&] { return e.browser->current()->tabs.size() == 2; }));
  EXPECT_NE(e.browser->current()->active, first);
  ASSERT_TRUE(clickElement(chrome, "#titleSpace"));
  pressKey(chrome, "Tab", true);
  ASSERT_TRUE(spinUntil([&] { return e.browser->current()->active == first; }));

  // Close the new tab with its close button.
  ASSERT_TRUE(spinUntil([&] { return clickElement(chrome, "#tabstrip .tab:not(.active) .tab-close"); }, 5000));
  ASSERT_TRUE(spinUntil([&] { return e.browser->current()->tabs.size() == 1; }));
  EXPECT_EQ(e.browser->current()->active, first);

  // The shield button opens the protection drawer, and the tab web view makes room for it.
  ASSERT_TRUE(clickElement(chrome, "#shieldBtn"));
  ASSERT_TRUE(spinUntil([&] { return e.browser->current()->drawerOpen; }));
}

TEST(ChromeAsAUser, AProtectionChangeWaitsForTheParentPin) {
  bool pinSet = false;
  EngineBrowser e({}, nlohmann::json::object(), [&](const std::filesystem::path& folder) {
    pin::PinLock lock(folder);
    pinSet = lock.handleSetPin("", "4321", 0).ok;
  });
  ASSERT_TRUE(pinSet);
  ASSERT_TRUE(e.chromeReady());
  const platform::ViewId chrome = e.browser->current()->chrome;

  // Switching off the hiding of explicit pictures in the protection panel weakens protection.
  ASSERT_TRUE(clickElement(chrome, "#shieldBtn"));
  ASSERT_TRUE(spinUntil([&] { return clickElement(chrome, "label[for='sw-hideExplicit']"); }, 5000));
  ASSERT_TRUE(spinUntil([&] { return e.browser->current()->pinPrompt; }));
  ASSERT_TRUE(spinUntil([&] { return evaluate(chrome, "document.getElementById('pinPrompt').hidden") == "false"; }));
  EXPECT_TRUE(settings::readSwitch(e.browser->settings().record(), "hideExplicit"));
  // While the prompt is up, no page shows.
  for (const auto& t : e.browser->current()->tabs) {
    EXPECT_FALSE(gtk_widget_get_visible(enginePlatform().widget(t.view)));
  }

  // A wrong PIN keeps the prompt; the right one lets the change through.
  const auto pinFieldReady = [&] {
    EXPECT_TRUE(spinUntil([&] { return evaluate(chrome, "document.activeElement.id") == "\"pinInput\""; }));
    spinFor(200);
  };
  pinFieldReady();
  typeText(chrome, "1111");
  pressKey(chrome, "Return");
  ASSERT_TRUE(spinUntil([&] { return evaluate(chrome, "document.getElementById('pinError').textContent.length > 0") == "true"; }));
  EXPECT_TRUE(e.browser->current()->pinPrompt);
  pinFieldReady();
  typeText(chrome, "4321");
  pressKey(chrome, "Return");
  ASSERT_TRUE(spinUntil([&] { return !e.browser->current()->pinPrompt; }));
  EXPECT_FALSE(settings::readSwitch(e.browser->settings().record(), "hideExplicit"));
}
