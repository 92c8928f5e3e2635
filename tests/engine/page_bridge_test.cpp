// The page bridge on the real engine, with pages reached by name through the test proxy:
// obscene words of a page are masked while innocent words stay; a word typed into a page's
// field is taken out and reported; F9 opens the reader; frames get their own answers.
#include <gtest/gtest.h>

#include "engine_browser.h"
#include "test_proxy.h"
#include "user_input.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

constexpr const char* kSite = "http://www.riverside-school.org";
const nlohmann::json kPlainHttp = {{"warnInsecure", false}};

std::string text(platform::ViewId view, const std::string& selector) {
  return evaluate(view, "document.querySelector('" + selector + "').textContent");
}

}  // namespace

TEST(PageBridgeOnEngine, WordsAreMaskedTypedWordsCaughtAndTheReaderOpensWithF9) {
  testProxy().add(std::string(kSite) + "/words",
                  "<title>Words</title>"
                  "<p id=bad>what the fuck is this shit</p>"
                  "<p id=good>Scunthorpe therapist analysis cocktail Essex assessment</p>"
                  "<pre id=code>fuck in code stays</pre>"
                  "<article><h1>Reading</h1><p>" + std::string(40, 'x') + " A long enough paragraph for the reader view to "
                  "show something readable to the person at the keyboard, with more words after it.</p></article>"
                  "<input id=field>");
  EngineBrowser e({std::string(kSite) + "/words"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  const platform::ViewId view = e.tab(id)->view;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Words" && !e.tab(id)->loading; }));
  ASSERT_TRUE(spinUntil([&] { return text(view, "#bad").find("f***") != std::string::npos; }, 10000))
      << text(view, "#bad");
  EXPECT_EQ(text(view, "#bad"), "\"what the f*** is this s***\"");
  EXPECT_EQ(text(view, "#good"), "\"Scunthorpe therapist analysis cocktail Essex assessment\"");
  EXPECT_EQ(text(view, "#code"), "\"fuck in code stays\"");

  // A finished word typed into a field of the page is taken out, and the parent hears of it.
  ASSERT_TRUE(e.chromeReady());
  ASSERT_TRUE(clickElement(view, "#field"));
  ASSERT_TRUE(spinUntil([&] { return evaluate(view, "document.activeElement.id") == "\"field\""; }));
  typeText(view, "hello shit ");
  ASSERT_TRUE(spinUntil([&] { return evaluate(view, "document.getElementById('field').value") == "\"hello \""; }))
      << evaluate(view, "document.getElementById('field').value");
  EXPECT_TRUE(spinUntil([&] {
    for (const auto& a : e.browser->alertLog().alerts) {
      if (a.title == "Word blocked") return true;
    }
    return false;
  }));

  // F9 opens the reader view over the page.
  pressKey(view, "F9");
  EXPECT_TRUE(spinUntil([&] { return evaluate(view, "!!document.querySelector('vx-reader')") == "true"; }));

  // The browser's own keys work while the focus is inside the page.
  ASSERT_TRUE(clickElement(view, "#field"));
  const std::size_t tabs = e.browser->current()->tabs.size();
  pressKey(view, "t", true);
  EXPECT_TRUE(spinUntil([&] { return e.browser->current()->tabs.size() == tabs + 1; }));
}

TEST(PageBridgeOnEngine, FramesAskForThemselvesAndGetTheirOwnAnswers) {
  // A video site's frame hides its Shorts once it knows the settings, which it can only
  // learn from the host's answer to its own request.
  testProxy().add("http://www.youtube.com/embed/abc", "<title>embed</title><p>video</p>");
  testProxy().add(std::string(kSite) + "/framed",
                  "<title>Framed</title><iframe id=f src='http://www.youtube.com/embed/abc'></iframe>");
  EngineBrowser e({std::string(kSite) + "/framed"}, {{"warnInsecure", false}, {"hideShorts", true}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Framed" && !e.tab(id)->loading; }));
  const std::string probe = "document.getElementById('f').contentDocument ? 'same-origin?' : 'cross-origin'";
  EXPECT_EQ(evaluate(e.tab(id)->view, probe), "\"cross-origin\"");
  // Our world in every frame: the frame reports whether its settings arrived.
  EXPECT_TRUE(spinUntil([&] {
    enginePlatform().runPageScriptInAllFrames(
        e.tab(id)->view,
        "if (window !== window.top && document.getElementById('vx-yt-shorts')) ipc.postMessage('{\"kind\":\"ext\",\"msg\":{\"type\":\"orvex:stats\",\"scanned\":1,\"hidden\":0}}')");
    spinFor(200);
    return e.browser->stats().record().value("scanned", 0) >= 1;
  }));
}
