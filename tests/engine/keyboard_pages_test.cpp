// The browser's own pages used with the keyboard alone, on the real engine: real Tab presses
// walk forward through the page's controls, each one in sight and drawn with a focus ring,
// Shift+Tab walks back, and Enter on a link or button does what a click does.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/text/utf8.h"
#include "engine_browser.h"
#include "test_server.h"
#include "user_input.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// The focused element as "<index in document order>|<label>|<what is wrong with it>", the last
// part empty when it is in sight and shows where the focus is. A control that hides itself
// (a checkbox under a drawn switch) shows its ring on what is drawn in its place: the next
// sibling, its label, or a box around it that lights up under :focus-within.
constexpr const char* kFocused = R"JS((function(){
  var el = document.activeElement;
  if (!el || el === document.body || el === document.documentElement) return '-1|body|nothing focused';
  var all = document.getElementsByTagName('*'), index = Array.prototype.indexOf.call(all, el);
  var label = (el.id ? '#' + el.id : el.tagName.toLowerCase()) + ' ' +
              (el.getAttribute('aria-label') || el.textContent || el.value || '').trim().slice(0, 24);
  function shown(e) {
    var s = getComputedStyle(e), r = e.getBoundingClientRect();
    if (s.display === 'none' || s.visibility === 'hidden' || r.width < 2 || r.height < 2) return false;
    return r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
  }
  function ring(e) {
    var s = getComputedStyle(e);
    return (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0) || s.boxShadow !== 'none';
  }
  if (!el.matches(':focus-visible')) return index + '|' + label + '|not :focus-visible';
  var stand = [el, el.nextElementSibling, el.closest('label'), el.parentElement].filter(function (e) { return e; });
  var seen = stand.filter(shown);
  if (!seen.length) return index + '|' + label + '|out of sight';
  if (!seen.some(ring)) return index + '|' + label + '|no focus ring';
  return index + '|' + label + '|';
})())JS";

struct Focused {
  int index = -1;
  std::string label, fault;
};

Focused focused(platform::ViewId view) {
  const auto answer = nlohmann::json::parse(evaluate(view, kFocused), nullptr, false);
  Focused f;
  if (!answer.is_string()) return f;
  const std::string s = answer.get<std::string>();
  const auto a = s.find('|'), b = s.rfind('|');
  f.index = std::stoi(s.substr(0, a));
  f.label = s.substr(a + 1, b - a - 1);
  f.fault = s.substr(b + 1);
  return f;
}

// Opens an address by typing it into the address bar and pressing Enter, and gives the tab's
// view once the page has loaded (0 when it never did).
platform::ViewId openTyped(EngineBrowser& e, const std::string& address) {
  const platform::ViewId chrome = e.browser->current()->chrome;
  if (!clickElement(chrome, "#address")) return 0;
  if (!spinUntil([&] { return evaluate(chrome, "document.activeElement.id") == "\"address\""; })) return 0;
  spinFor(200);
  typeText(chrome, address);
  spinFor(200);
  pressKey(chrome, "Return");
  platform::ViewId view = 0;
  spinUntil([&] {
    const auto* w = e.browser->current();
    const host::Tab* t = w ? w->tab(w->active) : nullptr;
    if (!t || t->loading || !text::startsWith(enginePlatform().currentUrl(t->view), address)) return false;
    view = t->view;
    return evaluate(view, "document.readyState") == "\"complete\"";
  }, 20000);
  return view;
}

struct KeyboardPage {
  const char* address;
  int stops;            // how many controls Tab must walk through, at least 8
  const char* control;  // a harmless control that Enter is pressed on
  const char* done;     // a script that comes to true once that control has done its work
};

}  // namespace

TEST(KeyboardPages, TabReachesVisibleFocusedControlsShiftTabGoesBackEnterClicks) {
  // A few visits, so that the history holds rows to walk through as well as the page's bar.
  TestServer server;
  for (const char* path : {"/one", "/two", "/three"}) server.add(path, std::string("<title>Visit ") + path + "</title>");
  EngineBrowser e({server.url("/one"), server.url("/two"), server.url("/three")}, {{"editionChosen", true}});
  ASSERT_TRUE(e.chromeReady());
  ASSERT_TRUE(spinUntil([&] { return e.browser->history().entries().size() >= 3; })) << "the visits were not recorded";
  const KeyboardPage pages[] = {
      {"mirevo://localhost/pages/settings.html", 16, "#nav a[data-section=\"privacy\"]", "location.hash === '#privacy'"},
      {"mirevo://localhost/pages/library.html#history", 10, "#tabBookmarks", "location.hash === '#bookmarks'"},
      {"mirevo://localhost/pages/newtab.html", 16, "#engineBtn",
       "document.getElementById('engineBtn').getAttribute('aria-expanded') === 'true' && "
       "!document.getElementById('engineMenu').hidden"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.address);
    const platform::ViewId view = openTyped(e, page.address);
    ASSERT_NE(view, 0u) << "the page never loaded";
    spinFor(1000);  // the page's first drawing (cards, lists) settles before the keys come

    // Forward: every press lands on a new control further down the page, in sight and ringed.
    std::set<int> seen;
    Focused before, now;
    for (int press = 0; press < page.stops; ++press) {
      before = now;
      pressKey(view, "Tab");
      spinUntil([&] { return focused(view).index != before.index; }, 2000);
      spinFor(150);  // a control scrolled into view comes to rest
      now = focused(view);
      SCOPED_TRACE("Tab press " + std::to_string(press + 1) + " on " + now.label);
      ASSERT_GE(now.index, 0) << "the focus left the page";
      EXPECT_EQ(now.fault, "");
      EXPECT_TRUE(seen.insert(now.index).second) << "the focus came back to a control it had left";
      EXPECT_GT(now.index, before.index) << "the focus went backward after " << before.label;
    }
    // Back: one Shift+Tab returns to the control before.
    pressKey(view, "ISO_Left_Tab", false, true);
    spinUntil([&] { return focused(view).index == before.index; }, 2000);
    const Focused back = focused(view);
    EXPECT_EQ(back.index, before.index) << "Shift+Tab from " << now.label << " went to " << back.label;
    EXPECT_EQ(back.fault, "") << back.label;

    // Enter does what a click does.
    ASSERT_EQ(evaluate(view, std::string("(function(){var e=document.querySelector('") + page.control +
                                 "');if(!e)return false;e.focus();return document.activeElement===e;})()"),
              "true")
        << page.control;
    ASSERT_EQ(evaluate(view, page.done), "false") << "already done before Enter";
    pressKey(view, "Return");
    EXPECT_TRUE(spinUntil([&] { return evaluate(view, page.done) == "true"; }, 5000))
        << "Enter on " << page.control << " did nothing";
    pressKey(view, "Escape");
  }
}
