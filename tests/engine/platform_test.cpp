// The real engine behind the platform interface: the internal origin, the sandboxed web
// process extension and the message channel whose sender address a page cannot forge.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/origin/internal_origin.h"
#include "engine_harness.h"
#include "test_server.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

struct Recorder : platform::ViewObserver, platform::WindowObserver {
  void onMessage(platform::ViewId, const platform::WebMessage& m) override { messages.push_back(m); }
  void onTitleChanged(platform::ViewId, const std::string& t) override { title = t; }
  void onLoadFinished(platform::ViewId, const std::string& url, bool failed) override {
    finished.push_back(url);
    lastFailed = failed;
  }
  void onNewWindowRequested(platform::ViewId, const std::string& url) override { newWindows.push_back(url); }

  bool has(const std::string& text) const {
    return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.text == text; });
  }
  const platform::WebMessage* find(const std::string& text) const {
    for (const auto& m : messages) {
      if (m.text == text) return &m;
    }
    return nullptr;
  }

  std::vector<platform::WebMessage> messages;
  std::vector<std::string> finished, newWindows;
  std::string title;
  bool lastFailed = false;
};

struct Page {
  explicit Page(const std::string& url, std::vector<std::string> pageScripts = {}) {
    auto& p = enginePlatform();
    window = p.createWindow(platform::WindowSpec{}, &recorder);
    platform::ViewSpec spec;
    spec.window = window;
    spec.url = url;
    spec.documentStartScripts = std::move(pageScripts);
    spec.bounds = {0, 0, 800, 600};
    std::string error;
    view = p.createView(spec, &recorder, &error);
    EXPECT_NE(view, 0u) << error;
  }
  ~Page() { enginePlatform().destroyWindow(window); }
  Recorder recorder;
  platform::WindowId window = 0;
  platform::ViewId view = 0;
};

}  // namespace

TEST(EnginePlatform, InternalOriginServesTheEmbeddedTree) {
  Page page("mirevo://localhost/");
  ASSERT_TRUE(spinUntil([&] { return !page.recorder.finished.empty() && !page.recorder.title.empty(); }));
  EXPECT_FALSE(page.recorder.lastFailed);
  EXPECT_EQ(page.recorder.title, "New tab");
  EXPECT_EQ(evaluate(page.view, "location.href"), "\"mirevo://localhost/\"");
  // The page's own script world has the channel, defined by the sandboxed extension.
  EXPECT_EQ(evaluate(page.view, "typeof window.ipc.postMessage"), "\"function\"");
}

TEST(EnginePlatform, MissingInternalFileIs404NotFound) {
  Page page("mirevo://localhost/ui/missing-file.html");
  ASSERT_TRUE(spinUntil([&] { return !page.recorder.finished.empty(); }));
  EXPECT_EQ(evaluate(page.view, "document.body.innerText.trim()"), "\"Not found\"");
}

TEST(EnginePlatform, InternalPagesAreKnownByTheirTrueAddress) {
  addInternalPage("test/post.html", "<script>ipc.postMessage('internal')</script>");
  Page page("mirevo://localhost/test/post.html?x=1");
  ASSERT_TRUE(spinUntil([&] { return page.recorder.has("internal"); }));
  const auto* m = page.recorder.find("internal");
  EXPECT_EQ(m->senderUrl, "mirevo://localhost/test/post.html?x=1");
  EXPECT_TRUE(m->mainFrame);
}

TEST(EnginePlatform, WebPagesCannotPassForTheInternalOrigin) {
  addInternalPage("test/post.html", "<script>ipc.postMessage('internal')</script>");
  TestServer server;
  // What the page's own scripts find out goes into the title; our page script (in its own
  // world) reports every frame's document with that world's channel.
  server.add("/frame.html", "<title>frame</title>");
  server.add("/forge.html",
             "<body><script>\n"
             "const notes = [];\n"
             "notes.push(typeof window.ipc === 'undefined' ? 'no-channel' : 'channel');\n"
             "try { history.pushState({}, '', 'mirevo://localhost/test/post.html'); notes.push('pushState-allowed') }"
             " catch (e) { notes.push('pushState-refused') }\n"
             "fetch('mirevo://localhost/pages/newtab.html').then(() => notes.push('fetch-allowed'),"
             " () => notes.push('fetch-refused'));\n"
             "const f = document.createElement('iframe'); f.src = '" + server.otherOriginUrl("/frame.html") + "';"
             " document.body.appendChild(f);\n"
             "const g = document.createElement('iframe'); g.src = 'mirevo://localhost/test/post.html';"
             " document.body.appendChild(g);\n"
             "const b = document.createElement('iframe'); document.body.appendChild(b);\n"
             "if (b.contentWindow.ipc) notes.push('blank-channel');\n"
             "window.open('mirevo://localhost/test/post.html');\n"
             "setTimeout(() => { document.title = notes.join(' '); location.href = 'mirevo://localhost/test/post.html' },"
             " 300);\n"
             "</script></body>");
  Page page(server.url("/forge.html"), {"window.ipc && ipc.postMessage('hello ' + location.href)"});
  ASSERT_TRUE(spinUntil([&] { return page.recorder.title.find("fetch-") != std::string::npos; }));
  spinFor(1500);  // give any forged document time to load and speak

  const auto& r = page.recorder;
  EXPECT_EQ(r.title, "no-channel pushState-refused fetch-refused");
  EXPECT_FALSE(r.has("internal")) << "an internal page loaded inside a web page";
  for (const auto& m : r.messages) {
    EXPECT_FALSE(origin::isInternal(m.senderUrl)) << m.text << " came from " << m.senderUrl;
    EXPECT_EQ(m.world, platform::ScriptWorld::Page) << m.text;
  }
  const auto* top = r.find("hello " + server.url("/forge.html"));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->senderUrl, server.url("/forge.html"));
  EXPECT_TRUE(top->mainFrame);
  const auto* frame = r.find("hello " + server.otherOriginUrl("/frame.html"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->senderUrl, server.otherOriginUrl("/frame.html"));
  EXPECT_FALSE(frame->mainFrame);
  EXPECT_NE(frame->frameId, top->frameId);
  // A web page cannot even ask for a window on the internal origin.
  EXPECT_TRUE(r.newWindows.empty());
  EXPECT_EQ(evaluate(page.view, "location.href"), "\"" + server.url("/forge.html") + "\"");
}

TEST(EnginePlatform, OurPageScriptsAndThePagesOwnScriptsLiveInSeparateWorlds) {
  TestServer server;
  server.add("/page.html", "<title>page</title><script>window.secret = 'page'; window.ipc = 'forged';</script>");
  Page page(server.url("/page.html"), {"window.seenByUs = typeof window.secret"});
  ASSERT_TRUE(spinUntil([&] { return page.recorder.title == "page"; }));
  // The page's world keeps what it set; it sees nothing of ours.
  EXPECT_EQ(evaluate(page.view, "window.ipc"), "\"forged\"");
  EXPECT_EQ(evaluate(page.view, "typeof window.seenByUs"), "\"undefined\"");
  // Our world has the real channel, and the host's scripts reach it by name.
  enginePlatform().runPageScript(page.view, "ipc.postMessage(typeof window.secret + ' ' + typeof ipc.postMessage)");
  ASSERT_TRUE(spinUntil([&] { return page.recorder.has("undefined function"); }));
}

TEST(EnginePlatform, InternalPagesFetchTheirOwnDataFiles) {
  addInternalPage("test/fetch.html",
                  "<script>fetch('../data/blocklists.json').then(r => r.json())"
                  ".then(j => ipc.postMessage('rules:' + Array.isArray(j.adult)), e => ipc.postMessage('error:' + e))"
                  "</script>");
  Page page("mirevo://localhost/test/fetch.html");
  ASSERT_TRUE(spinUntil([&] { return !page.recorder.messages.empty(); }));
  EXPECT_EQ(page.recorder.messages[0].text, "rules:true");
}

TEST(EnginePlatform, ScriptsRunAndAnswerAsJson) {
  Page page("mirevo://localhost/pages/newtab.html");
  ASSERT_TRUE(spinUntil([&] { return !page.recorder.finished.empty(); }));
  EXPECT_EQ(evaluate(page.view, "({a: 1, b: [true, 'x']})"), "{\"a\":1,\"b\":[true,\"x\"]}");
  EXPECT_EQ(evaluate(page.view, "undefined"), "");
  EXPECT_EQ(evaluate(page.view, "throw new Error('x')"), "");
}

// A script for a view that is gone (its window closed) is answered with nothing, after the
// call returns: a caller that waits for the answer does not wait forever.
TEST(EnginePlatform, AScriptForAViewThatIsGoneAnswersNothing) {
  platform::ViewId gone = 0;
  {
    Page page("mirevo://localhost/pages/newtab.html");
    ASSERT_TRUE(spinUntil([&] { return !page.recorder.finished.empty(); }));
    gone = page.view;
  }
  int calls = 0;
  std::optional<std::string> result = "unset";
  enginePlatform().runScript(gone, "1", [&](std::optional<std::string> r) {
    ++calls;
    result = std::move(r);
  });
  EXPECT_EQ(calls, 0) << "answered inside the call";
  ASSERT_TRUE(spinUntil([&] { return calls > 0; }, 2000)) << "never answered";
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(result.has_value());
}

TEST(EnginePlatform, WindowPictureShowsTheVisibleViews) {
  addInternalPage("test/red.html", "<body style='margin:0;background:#ff0000'></body>");
  Page page("mirevo://localhost/test/red.html");
  ASSERT_TRUE(spinUntil([&] { return !page.recorder.finished.empty(); }));
  spinFor(300);
  std::optional<std::string> png;
  bool done = false;
  enginePlatform().snapshotWindow(page.window, [&](std::optional<std::string> p) {
    png = std::move(p);
    done = true;
  });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(1, 3), "PNG");
}
