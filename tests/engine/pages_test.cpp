// The browser's own pages opened from the chrome's menu as a person would, on the real engine:
// each draws what the host holds, and what the person does on it reaches the host.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "core/text/utf8.h"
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

// Clicks an element after scrolling it into the middle of its page.
bool clickInto(platform::ViewId view, const std::string& selector) {
  evaluate(view, "(function(){var e=document.querySelector(" + nlohmann::json(selector).dump() +
                     ");if(e)e.scrollIntoView({block:'center'});return 1;})()");
  spinFor(100);
  return clickElement(view, selector);
}

// Opens the chrome's menu and runs one of its items, once the drawer has come to rest.
bool fromMenu(EngineBrowser& e, const std::string& item) {
  const platform::ViewId chrome = e.browser->current()->chrome;
  if (!clickElement(chrome, "#menuBtn")) return false;
  if (!spinUntil([&] { return e.browser->current()->drawerOpen; }, 5000)) return false;
  spinFor(500);
  return clickInto(chrome, "[data-fk=\"" + item + "\"]");
}

// Waits until the active tab has loaded a page whose address starts with `address` and gives
// its view (0 when it never came).
platform::ViewId pageShown(EngineBrowser& e, const std::string& address) {
  platform::ViewId view = 0;
  spinUntil([&] {
    const host::Tab* t = activeTab(e);
    if (!t || t->loading || !text::startsWith(enginePlatform().currentUrl(t->view), address)) return false;
    view = t->view;
    return evaluate(view, "document.readyState") == "\"complete\"";
  }, 20000);
  if (!view) {
    const host::Tab* t = activeTab(e);
    ADD_FAILURE() << "no " << address << "; the active tab shows "
                  << (t ? enginePlatform().currentUrl(t->view) + (t->loading ? " (loading)" : "") : "nothing");
  }
  return view;
}

// Whether a script's answer in the page comes to `want` (a JSON value) in time.
::testing::AssertionResult comesTo(platform::ViewId view, const std::string& script, const std::string& want,
                                   int timeoutMs = 10000) {
  std::string got;
  if (spinUntil([&] { return (got = evaluate(view, script)) == want; }, timeoutMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << script << " gave " << got << ", not " << want;
}
}  // namespace

TEST(PagesOnEngine, SettingsLibraryAndReportShowAndChangeWhatTheHostHolds) {
  TestServer server;
  server.add("/timetable", "<title>Quran class timetable</title><p>Mondays after Maghrib</p>");
  server.add("/other", "<title>Sports day</title><p>Field</p>");
  server.add("/blocked", "<title>Never shown</title>");
  // "localhost" and "127.0.0.1" reach the same server; only the first is on the block list.
  EngineBrowser e({server.url("/timetable"), server.url("/other"), server.otherOriginUrl("/blocked")},
                  {{"customBlock", {"localhost"}}});
  ASSERT_TRUE(e.chromeReady());
  ASSERT_TRUE(spinUntil([&] { return e.browser->history().entries().size() >= 2; })) << "the visits were not recorded";
  ASSERT_TRUE(spinUntil([&] { return e.browser->stats().record().value("blocked", 0) == 1; }));

  // Settings: one switch clicked, the host's record changed.
  ASSERT_FALSE(settings::readSwitch(e.browser->settings().record(), "ytHideComments"));
  ASSERT_TRUE(fromMenu(e, "mi-Settings"));
  const platform::ViewId settingsView = pageShown(e, "mirevo://localhost/pages/settings.html");
  ASSERT_NE(settingsView, 0u);
  ASSERT_TRUE(comesTo(settingsView, "document.querySelector('[data-key=\"ytHideComments\"]').checked", "false"));
  // The page may still be laying itself out when the first click arrives: a click that did
  // not reach the switch (the switch still off on the page) is given again.
  auto switchedOn = [&] { return settings::readSwitch(e.browser->settings().record(), "ytHideComments"); };
  for (int attempt = 0; attempt < 3 && !switchedOn(); ++attempt) {
    if (evaluate(settingsView, "document.querySelector('[data-key=\"ytHideComments\"]').checked") == "true") break;
    ASSERT_TRUE(clickInto(settingsView, "label:has(> input[data-key=\"ytHideComments\"]) .switch"));
    spinUntil(switchedOn, 4000);
  }
  EXPECT_TRUE(spinUntil(switchedOn));
  EXPECT_TRUE(comesTo(settingsView, "document.querySelector('[data-key=\"ytHideComments\"]').checked", "true"));

  // Library: history searched by typing, the one match listed.
  ASSERT_TRUE(fromMenu(e, "mi-hist"));
  const platform::ViewId library = pageShown(e, "mirevo://localhost/pages/library.html#history");
  ASSERT_NE(library, 0u);
  ASSERT_TRUE(comesTo(library, "document.querySelectorAll('#list .entry').length >= 2", "true"));
  ASSERT_TRUE(clickElement(library, "#q"));
  ASSERT_TRUE(spinUntil([&] { return evaluate(library, "document.activeElement.id") == "\"q\""; }));
  typeText(library, "timetable");
  EXPECT_TRUE(comesTo(library,
                      "Array.from(document.querySelectorAll('#list .entry'), function(r){return r.querySelector('b').textContent;})"
                      ".join('|')",
                      "\"Quran class timetable\""));

  // Report: the host's counters, the block list's row and today's visits.
  ASSERT_TRUE(fromMenu(e, "mi-Parent report"));
  const platform::ViewId report = pageShown(e, "mirevo://localhost/pages/report.html");
  ASSERT_NE(report, 0u);
  EXPECT_TRUE(comesTo(report, "document.getElementById('tBlocked').textContent", "\"1\""));
  EXPECT_TRUE(comesTo(report, "document.getElementById('types').textContent", "\"Your block list1\""));
  EXPECT_TRUE(comesTo(report, "document.getElementById('visits').textContent.indexOf('127.0.0.1') >= 0", "true"));
  EXPECT_TRUE(comesTo(report, "document.getElementById('visitsNote').textContent.indexOf('1 site today') === 0", "true"));
}

TEST(PagesOnEngine, QuranAboutAndNewTabWorkFromTheirOwnFiles) {
  EngineBrowser e({});
  ASSERT_TRUE(e.chromeReady());

  // Quran: the built-in text, surah by surah, with no service to reach.
  ASSERT_TRUE(fromMenu(e, "mi-Quran reader"));
  const platform::ViewId quran = pageShown(e, "mirevo://localhost/pages/quran.html");
  ASSERT_NE(quran, 0u);
  ASSERT_TRUE(comesTo(quran, "document.querySelectorAll('#verses > li').length", "7", 20000));
  ASSERT_TRUE(clickElement(quran, "#nextSurah"));
  EXPECT_TRUE(comesTo(quran, "document.querySelectorAll('#verses > li').length", "286", 20000));
  EXPECT_TRUE(comesTo(quran, "document.getElementById('surahSelect').value", "\"2\""));

  // About: the version the host reports.
  ASSERT_TRUE(fromMenu(e, "mi-About Mirevo"));
  const platform::ViewId about = pageShown(e, "mirevo://localhost/pages/about.html");
  ASSERT_NE(about, 0u);
  EXPECT_TRUE(comesTo(about, "document.getElementById('version').textContent", "\"" + std::string(host::kVersion) + "\""));
  // The page's own pictures are never left under the picture guard's blur.
  EXPECT_TRUE(comesTo(about, "getComputedStyle(document.querySelector('.mark')).filter", "\"none\""));

  // New tab: the search box with the chosen engine's badge from the asset tree.
  ASSERT_TRUE(fromMenu(e, "q-New tab"));
  const platform::ViewId newTab = pageShown(e, "mirevo://localhost/pages/newtab.html");
  ASSERT_NE(newTab, 0u);
  EXPECT_TRUE(comesTo(newTab, "!!document.querySelector('#engineBtn .engine-badge.has-img')", "true"));
  EXPECT_TRUE(comesTo(newTab, "getComputedStyle(document.querySelector('#engineBtn .engine-img')).filter", "\"none\""));
  EXPECT_TRUE(comesTo(newTab, "document.getElementById('searchNote').textContent", "\"SafeSearch enforced on Google\""));
}

// Opens an address by typing it into the address bar and pressing Enter.
void typeAddress(EngineBrowser& e, const std::string& address) {
  const platform::ViewId chrome = e.browser->current()->chrome;
  ASSERT_TRUE(clickElement(chrome, "#address"));
  ASSERT_TRUE(spinUntil([&] { return evaluate(chrome, "document.activeElement.id") == "\"address\""; }));
  spinFor(200);
  typeText(chrome, address);
  ASSERT_TRUE(spinUntil([&] {
    return evaluate(chrome, "document.getElementById('address').value") == nlohmann::json(address).dump();
  }, 5000));
  pressKey(chrome, "Return");
}

// The controls of a page that lie, wholly or in part, beyond the left or right edge of its
// window (scrolled out of a bar, pushed off by a row that does not wrap).
constexpr const char* kControlsOutside = R"JS((function(){
  var out = [], width = document.documentElement.clientWidth;
  document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]').forEach(function (el) {
    if (el.closest('[hidden]')) return;
    var s = getComputedStyle(el);
    if (s.display === 'none' || s.visibility === 'hidden') return;
    var r = el.getBoundingClientRect();
    if (r.width < 3 || r.height < 3) return;
    if (r.left < -1 || r.right > width + 1) out.push((el.id || el.textContent.trim().slice(0, 20) || el.tagName) + ' ' + Math.round(r.left) + '..' + Math.round(r.right));
  });
  return out.join(', ');
})())JS";

TEST(PagesOnEngine, InANarrowWindowEveryControlOfEveryPageStaysInSight) {
  EngineBrowser e({}, {{"editionChosen", true}});
  ASSERT_TRUE(e.chromeReady());
  GtkWidget* top = gtk_widget_get_toplevel(enginePlatform().widget(e.browser->current()->chrome));
  ASSERT_TRUE(GTK_IS_WINDOW(top));
  // The frame page spans the window: once it is 600 wide, the window is.
  const platform::ViewId chrome = e.browser->current()->chrome;
  // With no window manager on the test display, a new size is only taken up when the next one
  // is asked for: the height is nudged by a pixel until the width has arrived.
  bool narrow = false;
  for (int attempt = 0; attempt < 10 && !narrow; ++attempt) {
    gtk_window_resize(GTK_WINDOW(top), 600, 820 + attempt % 2);
    narrow = spinUntil([&] { return evaluate(chrome, "innerWidth") == "600"; }, 1000);
  }
  ASSERT_TRUE(narrow) << "the frame page is " << evaluate(chrome, "innerWidth") << " wide";
  for (const char* page : {"settings.html", "library.html#history", "library.html#bookmarks", "report.html", "quran.html",
                           "about.html", "newtab.html"}) {
    SCOPED_TRACE(page);
    const std::string address = std::string("mirevo://localhost/pages/") + page;
    typeAddress(e, address);
    const platform::ViewId view = pageShown(e, address);
    ASSERT_NE(view, 0u);
    ASSERT_TRUE(comesTo(view, "innerWidth <= 600", "true"));
    spinFor(1000);  // the page's own first drawing (cards, lists) settles
    EXPECT_TRUE(comesTo(view, kControlsOutside, "\"\"", 5000));
  }
}
