// The relay of picture checks between tab pages and the hidden AI view: tokens, the waiting
// list before the view is ready, replies by page request id, forgetting checks, the figures
// the chrome hears, the warm-up message and the AI page's model reports.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/ai_relay.h"
#include "host_fixture.h"

namespace mirevo::host::testing {
namespace {

constexpr const char* kAiPage = "mirevo://localhost/ai/ai.html";

class AiRelayTest : public HostTest {
 protected:
  // The hidden AI view the browser made at start.
  platform::ViewId aiView() {
    for (platform::ViewId id = 1; id < 200; ++id) {
      if (auto* v = fake.view(id); v && v->spec.role == platform::ViewRole::Ai) return id;
    }
    throw std::runtime_error("no AI view");
  }
  std::vector<std::string>& aiScripts() { return fake.view(aiView())->scripts; }
  // A message the AI page posts (from its own address, top frame, its own world).
  void fromAi(const std::string& text, const std::string& sender = kAiPage, bool top = true) {
    fake.view(aiView())->observer->onMessage(aiView(), {text, sender, top});
    fake.runPending();
  }
  void ready() { fromAi(R"({"kind":"aiReady"})"); }
  void answer(std::uint64_t token, const std::string& res) {
    fromAi(R"({"kind":"ai","token":)" + std::to_string(token) + R"(,"res":)" + res + "}");
  }
  // A picture check from the browser's page script in `tab`.
  void ask(TabId tab, const std::string& id, const std::string& check = R"("url":"https://a.example/p.jpg")") {
    event(fromPageScript(tab, "https://a.example", R"({"kind":"ext","id":)" + id +
                                                      R"(,"msg":{"type":"orvex:classify",)" + check + "}}"));
  }
  // The message of a relay script run in the AI view: {token, message}.
  static std::pair<std::uint64_t, json> relayed(const std::string& script) {
    const std::string prefix = "window.__vxAi && __vxAi(";
    EXPECT_EQ(script.rfind(prefix, 0), 0u) << script;
    const std::string rest = script.substr(prefix.size(), script.size() - prefix.size() - 1);
    const auto comma = rest.find(", ");
    return {std::stoull(rest.substr(0, comma)), json::parse(rest.substr(comma + 2))};
  }
  // The snapshot's `ai` figures.
  json aiSnapshot() { return json::parse(browser->snapshot(win())["ai"].dump()); }
  std::vector<std::string> aiCalls() { return chromeScripts(win(), "window.VXShell && VXShell.ai("); }
  std::vector<std::string> replies(TabId tab) {
    std::vector<std::string> out;
    for (const auto& s : viewOf(tab).pageScripts) {
      if (s.rfind("window.__vxReply", 0) == 0) out.push_back(s);
    }
    return out;
  }
};

TEST_F(AiRelayTest, ChecksAskedBeforeTheViewIsReadyRunInOrderOnceItIs) {
  startShown({"https://a.example/"});
  const TabId tab = win().active;
  EXPECT_EQ(fake.view(aiView())->loads, std::vector<std::string>{kAiPage});
  EXPECT_FALSE(fake.view(aiView())->visible);
  EXPECT_EQ(fake.watched.count(aiView()), 1u) << "pictures the view loads itself become copies";
  ask(tab, "11", R"("url":"https://a.example/1.jpg")");
  ask(tab, "12", R"("url":"https://a.example/2.jpg")");
  EXPECT_TRUE(aiScripts().empty());
  // The chrome shows the checks waiting while the view wakes up.
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(1, false, 0)");

  ready();
  ASSERT_EQ(aiScripts().size(), 3u);
  auto [t1, m1] = relayed(aiScripts()[0]);
  auto [t2, m2] = relayed(aiScripts()[1]);
  auto [t0, preload] = relayed(aiScripts()[2]);
  EXPECT_EQ(t1, 1u);
  EXPECT_EQ(t2, 2u);
  EXPECT_EQ(m1["req"]["url"], "https://a.example/1.jpg");
  EXPECT_EQ(m2["req"]["url"], "https://a.example/2.jpg");
  EXPECT_EQ(t0, 0u);
  EXPECT_EQ(preload, json({{"target", "offscreen"}, {"type", "preload"}, {"people", true}, {"precise", false}}));
  // The forced call at ready reports ready at once.
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(2, true, 0)");

  answer(2, R"({"verdict":"unsafe"})");
  answer(1, R"({"verdict":"safe"})");
  EXPECT_EQ(replies(tab), (std::vector<std::string>{R"(window.__vxReply && __vxReply(12, {"verdict":"unsafe"}))",
                                                    R"(window.__vxReply && __vxReply(11, {"verdict":"safe"}))"}));
  // The burst ended: the chrome hears it without waiting for the tick.
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(0, true, 2)");
  EXPECT_EQ(aiSnapshot(), json({{"busy", 0}, {"ready", true}, {"done", 2}}));
}

TEST_F(AiRelayTest, TheRequestCarriesExactlyTheTenMembersAsTheyCame) {
  startShown({"https://a.example/"});
  ready();
  tick(5);  // the warm-up goes first
  aiScripts().clear();
  ask(win().active, "1",
      R"("url":"https://a.example/p.jpg","noCache":"yes","hide":{"faces":true},"urgent":true,)"
      R"("mode":"porda","extra":"dropped","sensitivity":"high","video":false,"cover":"body","cacheId":7)");
  ASSERT_EQ(aiScripts().size(), 1u);
  auto [token, message] = relayed(aiScripts()[0]);
  EXPECT_EQ(token, 1u);
  EXPECT_EQ(message["target"], "offscreen");
  EXPECT_EQ(message["type"], "classify");
  EXPECT_EQ(message["req"], json({{"url", "https://a.example/p.jpg"},
                                  {"dataUrl", nullptr},
                                  {"cacheId", 7},
                                  {"noCache", "yes"},
                                  {"mode", "porda"},
                                  {"sensitivity", "high"},
                                  {"cover", "body"},
                                  {"hide", {{"faces", true}}},
                                  {"urgent", true},
                                  {"video", false}}));
}

TEST_F(AiRelayTest, EachTabGetsItsOwnVerdictEvenWithEqualIds) {
  startShown({"https://a.example/", "https://b.example/"});
  const TabId a = tabIds()[0], b = tabIds()[1];
  ready();
  ask(a, "5");
  ask(b, "5");
  answer(2, R"({"verdict":"regions","image":"data:image/webp;base64,AA"})");
  answer(1, R"({"verdict":"safe"})");
  EXPECT_EQ(replies(a), std::vector<std::string>{R"(window.__vxReply && __vxReply(5, {"verdict":"safe"}))"});
  EXPECT_EQ(replies(b), std::vector<std::string>{
                            R"(window.__vxReply && __vxReply(5, {"image":"data:image/webp;base64,AA","verdict":"regions"}))"});
}

TEST_F(AiRelayTest, OddIdsAndAnswersAreHandledAsTheProtocolSays) {
  startShown({"https://a.example/"});
  const TabId tab = win().active;
  ready();
  struct Case {
    const char* id;
    const char* reply;
  };
  // Only a non-negative whole number names the page's request; anything else answers id 0,
  // which the page cannot match and times out.
  const Case cases[] = {{"\"7\"", "0"}, {"-3", "0"}, {"2.5", "0"}, {"null", "0"}, {"9", "9"}, {"4.0", "4"}};
  std::uint64_t token = 0;
  for (const auto& c : cases) {
    ask(tab, c.id);
    answer(++token, R"({"verdict":"safe"})");
    EXPECT_EQ(replies(tab).back(), std::string("window.__vxReply && __vxReply(") + c.reply + R"(, {"verdict":"safe"}))")
        << c.id;
  }
  // An answer without `res` is null (the page treats it as busy).
  ask(tab, "20");
  fromAi(R"({"kind":"ai","token":)" + std::to_string(++token) + "}");
  EXPECT_EQ(replies(tab).back(), "window.__vxReply && __vxReply(20, null)");

  // Foreign, negative, missing and fractional tokens are counted and go nowhere; malformed
  // text and unknown kinds are dropped without being counted.
  const std::size_t before = replies(tab).size();
  ask(tab, "21");
  for (const char* msg : {R"({"kind":"ai","token":999,"res":{"verdict":"safe"}})",
                          R"({"kind":"ai","token":-1,"res":{"verdict":"safe"}})",
                          R"({"kind":"ai","res":{"verdict":"safe"}})",
                          R"({"kind":"ai","token":8.5,"res":{"verdict":"safe"}})"}) {
    fromAi(msg);
  }
  const std::uint64_t counted = aiSnapshot()["done"];
  for (const char* msg : {"{", "[]", R"({"kind":7})", R"({"kind":"other","token":8})", ""}) fromAi(msg);
  EXPECT_EQ(replies(tab).size(), before);
  EXPECT_EQ(aiSnapshot()["busy"], 1);
  EXPECT_EQ(aiSnapshot()["done"], counted);
  EXPECT_EQ(counted, token + 4);
}

TEST_F(AiRelayTest, OnlyTheAiPageItselfSpeaksForTheView) {
  startShown({"https://a.example/"});
  ask(win().active, "1");
  for (const char* sender : {"https://a.example/ai/ai.html", "mirevo://localhost/pages/settings.html",
                             "mirevo://localhost.evil/ai/ai.html", ""}) {
    fromAi(R"({"kind":"aiReady"})", sender);
  }
  fromAi(R"({"kind":"aiReady"})", kAiPage, /*top=*/false);
  EXPECT_TRUE(aiScripts().empty());
  // The view never leaves its page.
  platform::NavigationRequest nav;
  nav.url = "https://a.example/";
  auto* observer = fake.view(aiView())->observer;
  EXPECT_EQ(observer->onNavigationStarting(aiView(), nav), platform::NavigationVerdict::Cancel);
  nav.url = std::string(kAiPage) + "?again";
  EXPECT_EQ(observer->onNavigationStarting(aiView(), nav), platform::NavigationVerdict::Allow);
  ready();
  EXPECT_EQ(aiScripts().size(), 2u);
}

TEST_F(AiRelayTest, ANavigatedTabsChecksAreForgottenAndTheirLateAnswersGoNowhere) {
  startShown({"https://a.example/"});
  const TabId tab = win().active;
  ready();
  ask(tab, "1");
  ask(tab, "2");
  const std::size_t calls = aiCalls().size();
  event(ev::NavStart{tab, "https://b.example/"});
  // The chrome sees the count fall at the next second's housekeeping, not at once.
  EXPECT_EQ(aiCalls().size(), calls);
  EXPECT_EQ(aiSnapshot()["busy"], 0);
  answer(1, R"({"verdict":"unsafe"})");
  EXPECT_TRUE(replies(tab).empty());
  tick();
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(0, true, 1)");
}

TEST_F(AiRelayTest, ChecksOfANavigatedTabAskedBeforeReadyNeverReachTheView) {
  startShown({"https://a.example/", "https://b.example/"});
  const TabId a = tabIds()[0], b = tabIds()[1];
  ask(a, "1");
  ask(b, "1");
  event(ev::NavStart{a, "https://c.example/"});
  ready();
  ASSERT_EQ(aiScripts().size(), 2u);
  EXPECT_EQ(relayed(aiScripts()[0]).first, 2u);
  EXPECT_EQ(relayed(aiScripts()[1]).first, 0u) << "then the preload";
}

TEST_F(AiRelayTest, AnUnansweredCheckIsDroppedAfterThirtyFiveSeconds) {
  startShown({"https://a.example/"});
  ready();
  ask(win().active, "1");
  clock += 33'000;
  tick();  // 34 s after it was asked
  EXPECT_EQ(aiSnapshot()["busy"], 1);
  tick();  // 35 s
  EXPECT_EQ(aiSnapshot()["busy"], 0);
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(0, true, 0)");
  answer(1, R"({"verdict":"safe"})");
  EXPECT_TRUE(replies(win().active).empty());
}

TEST_F(AiRelayTest, TheChromeHearsBurstsAtOnceAndFiguresAtMostOnceASecond) {
  startShown({"https://a.example/"});
  ready();
  const TabId tab = win().active;
  const std::size_t start = aiCalls().size();
  ask(tab, "1");  // 0 -> 1: at once
  ask(tab, "2");  // 1 -> 2: waits for the tick
  answer(1, "null");
  EXPECT_EQ(aiCalls().size(), start + 1);
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(1, true, 0)");
  tick();
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(1, true, 1)");
  tick();  // nothing changed: nothing sent
  EXPECT_EQ(aiCalls().size(), start + 2);
  answer(2, "null");  // 1 -> 0: at once
  EXPECT_EQ(aiCalls().back(), "window.VXShell && VXShell.ai(0, true, 2)");

  // A reloaded chrome hears the next figures whatever they are, and the models' states.
  fromAi(R"({"kind":"aiModel","model":"nsfw","state":"ready","backend":"wasm"})");
  chromeOf(win()).scripts.clear();
  send({{"cmd", "shellReady"}});
  EXPECT_EQ(chromeScripts(win(), "window.VXShell && VXShell.aiModel"),
            std::vector<std::string>{
                R"(window.VXShell && VXShell.aiModel && VXShell.aiModel({"backend":"wasm","model":"nsfw","state":"ready"}))"});
  tick();
  EXPECT_EQ(aiCalls(), std::vector<std::string>{"window.VXShell && VXShell.ai(0, true, 2)"});
}

TEST_F(AiRelayTest, ModelReportsReachEveryChromeAndBadOnesAreDropped) {
  startShown({"https://a.example/"});
  send({{"cmd", "newWindow"}});
  ASSERT_EQ(browser->windows().size(), 2u);
  fromAi(R"({"kind":"aiModel","model":"nudenet","state":"error","error":"HTTP 404 for model.json","backend":"webgl"})");
  fromAi(R"({"kind":"aiModel","model":"face","state":"error"})");
  // Not a model name, not a state, a backend we do not know.
  fromAi(R"({"kind":"aiModel","model":"../x","state":"ready"})");
  fromAi(R"({"kind":"aiModel","model":"nsfw","state":"gone"})");
  fromAi(R"({"kind":"aiModel","model":"person","state":"loading","backend":"<b>"})");
  const std::vector<std::string> expected = {
      R"(window.VXShell && VXShell.aiModel && VXShell.aiModel({"backend":"webgl","error":"HTTP 404 for model.json","model":"nudenet","state":"error"}))",
      R"(window.VXShell && VXShell.aiModel && VXShell.aiModel({"error":"unknown error","model":"face","state":"error"}))",
      R"(window.VXShell && VXShell.aiModel && VXShell.aiModel({"model":"person","state":"loading"}))"};
  for (const Window* w : browser->windows()) {
    EXPECT_EQ(chromeScripts(*w, "window.VXShell && VXShell.aiModel"), expected);
  }
}

TEST_F(AiRelayTest, PreloadFollowsTheDetectorSettings) {
  startShown({}, {{"hideWomenFaces", false}, {"hideWomenBody", false}, {"hideMen", false}, {"hideParts", "yes"}});
  ready();
  tick(5);  // no page loads here: the warm-up's hold ends after five seconds
  EXPECT_EQ(relayed(aiScripts().back()).second["people"], false) << "only the boolean true counts";
  send({{"cmd", "setSettings"}, {"patch", {{"hideMen", true}}}});
  auto [token, message] = relayed(aiScripts().back());
  EXPECT_EQ(token, 0u);
  EXPECT_EQ(message["people"], true);
  EXPECT_EQ(message["precise"], false) << "the precise detector is not downloaded";
  // A change that concerns no detector sends nothing.
  const std::size_t n = aiScripts().size();
  send({{"cmd", "setSettings"}, {"patch", {{"theme", "light"}}}});
  EXPECT_EQ(aiScripts().size(), n);
}

// What releases the held warm-up, once the view is ready.
enum class Release { PageLoaded, FiveSeconds, PictureCheck };
class AiWarmUpTest : public AiRelayTest, public ::testing::WithParamInterface<Release> {};

TEST_P(AiWarmUpTest, TheWarmUpWaitsForTheStartUpPageAPictureOrFiveSeconds) {
  const json people = {{"target", "offscreen"}, {"type", "preload"}, {"people", true}, {"precise", false}};
  const Release release = GetParam();
  {
    startShown({"https://a.example/"}, {{"hideMen", false}});
    const TabId tab = win().active;
    ready();
    EXPECT_TRUE(aiScripts().empty()) << "nothing warms up beside the start-up page";
    // A settings change meanwhile only changes what the warm-up will load.
    send({{"cmd", "setSettings"}, {"patch", {{"hideMen", true}}}});
    tick(4);
    EXPECT_TRUE(aiScripts().empty());
    switch (release) {
      case Release::PageLoaded:
        event(ev::PageLoad{tab, false, "https://a.example/"});
        break;
      case Release::FiveSeconds:
        tick();
        break;
      case Release::PictureCheck:
        ask(tab, "7");
        break;
    }
    ASSERT_FALSE(aiScripts().empty());
    EXPECT_EQ(relayed(aiScripts()[0]), std::make_pair(std::uint64_t(0), people)) << "sent once, the latest wish";
    if (release == Release::PictureCheck) {
      ASSERT_EQ(aiScripts().size(), 2u);
      EXPECT_EQ(relayed(aiScripts()[1]).first, 1u);
      answer(1, R"({"verdict":"safe"})");
      EXPECT_EQ(replies(tab), std::vector<std::string>{R"(window.__vxReply && __vxReply(7, {"verdict":"safe"}))"});
    } else {
      EXPECT_EQ(aiScripts().size(), 1u);
    }
    // Released once: later loads and ticks send nothing more.
    event(ev::PageLoad{tab, false, "https://a.example/"});
    tick(6);
    EXPECT_EQ(aiScripts().size(), release == Release::PictureCheck ? 2u : 1u);
  }
}
INSTANTIATE_TEST_SUITE_P(Releases, AiWarmUpTest,
                         ::testing::Values(Release::PageLoaded, Release::FiveSeconds, Release::PictureCheck));

TEST_F(AiRelayTest, AWarmUpReleasedBeforeTheViewIsReadyStartsWhenItIs) {
  startShown({"https://a.example/"});
  event(ev::PageLoad{win().active, false, "https://a.example/"});
  ready();
  ASSERT_EQ(aiScripts().size(), 1u);
  EXPECT_EQ(relayed(aiScripts()[0]).first, 0u);
}

TEST_F(AiRelayTest, ACrashedViewAnswersWhatItHeldAndIsLoadedAgainLater) {
  startShown({"https://a.example/"});
  const TabId tab = win().active;
  ready();
  ask(tab, "1");
  fake.view(aiView())->observer->onViewCrashed(aiView());
  fake.runPending();
  EXPECT_EQ(replies(tab), std::vector<std::string>{"window.__vxReply && __vxReply(1, null)"});
  EXPECT_EQ(aiSnapshot(), json({{"busy", 0}, {"ready", false}, {"done", 0}}));
  // Until it is ready again, checks wait as at start-up.
  aiScripts().clear();
  ask(tab, "2");
  EXPECT_TRUE(aiScripts().empty());
  tick();
  EXPECT_EQ(fake.view(aiView())->loads.size(), 1u) << "not before the wait is over";
  tick(2);
  EXPECT_EQ(fake.view(aiView())->loads.size(), 2u);
  ready();
  ASSERT_FALSE(aiScripts().empty());
  EXPECT_EQ(relayed(aiScripts()[0]).first, 2u);
}

// --- The component on its own -----------------------------------------------------------------

TEST(AiRelayView, CreatingTheViewIsTriedTwelveTimes) {
  platform::FakePlatform fake;
  const platform::WindowId window = fake.createWindow({}, nullptr);
  AiRelay::Wiring wiring;
  wiring.clock = [] { return 0.0; };
  wiring.retryDelay = std::chrono::milliseconds(1);
  {
    AiRelay relay(fake, wiring);
    fake.failNextViews = AiRelay::kCreateAttempts - 1;
    relay.createView(window);
    EXPECT_NE(relay.view(), 0u);
  }
  AiRelay relay(fake, wiring);
  fake.failNextViews = AiRelay::kCreateAttempts;
  fake.failText = "no GPU process";
  try {
    relay.createView(window);
    FAIL() << "expected the start-up error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no GPU process"), std::string::npos);
  }
}

TEST(AiRelayFigures, WhenTheChromeIsTold) {
  using F = AiFigures;
  struct Case {
    std::optional<F> last;
    F now;
    bool force;
    bool send;
  };
  const Case cases[] = {
      {std::nullopt, {0, false, 0}, false, true},  // a reloaded chrome hears anything
      {F{0, true, 0}, {0, true, 0}, true, false},  // forced, but nothing differs
      {F{0, true, 0}, {1, true, 0}, false, true},  // a burst starts
      {F{3, true, 0}, {0, true, 3}, false, true},  // a burst ends
      {F{1, true, 0}, {2, true, 0}, false, false},  // inside a burst: the tick tells
      {F{1, true, 0}, {2, true, 0}, true, true},
      {F{1, false, 0}, {1, true, 0}, false, true},  // ready changed
      {F{0, true, 4}, {0, true, 5}, false, false},  // an answer nobody waited for
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AiRelay::shouldSend(c.last, c.now, c.force), c.send)
        << c.now.busy << " " << c.now.ready << " " << c.now.done << " force " << c.force;
  }
}

}  // namespace
}  // namespace mirevo::host::testing
