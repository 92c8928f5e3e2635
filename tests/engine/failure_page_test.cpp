// A page that cannot be loaded shows the browser's own failure page, in the user's language,
// with the failed address kept in the address bar, and "Try again" asks the site again. The
// site is reached by name through the test proxy, which refuses every tunnel as a site that
// is down would.
#include <gtest/gtest.h>

#include "core/origin/internal_origin.h"
#include "engine_browser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

constexpr const char* kDown = "https://down.example-school.org/lessons";

std::size_t tunnelsTo(const std::string& host) {
  std::size_t n = 0;
  for (const auto& r : testProxy().requests()) n += r.method == "CONNECT" && r.host == host;
  return n;
}

TEST(FailurePageOnEngine, AFailedLoadShowsOurPageInTheUsersLanguageAndTryAgainAsksAgain) {
  testProxy().clearLog();
  EngineBrowser e({kDown}, {{"language", "bn"}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  const platform::ViewId view = e.tab(id)->view;
  // The page is ours (its scripts ran and drew the address) while the view keeps the address.
  ASSERT_TRUE(spinUntil([&] {
    return evaluate(view, "location.protocol") == "\"mirevo:\"" &&
           evaluate(view, "document.body && document.body.textContent.includes('down.example-school.org')") == "true";
  }, 20000)) << enginePlatform().currentUrl(view) << " | " << evaluate(view, "location.href") << " | "
             << evaluate(view, "document.documentElement.outerHTML.slice(0, 400)");
  EXPECT_EQ(enginePlatform().currentUrl(view), kDown);
  EXPECT_EQ(evaluate(view, "new URLSearchParams(location.search).get('u')"), std::string("\"") + kDown + "\"");
  EXPECT_TRUE(spinUntil([&] { return evaluate(view, "document.documentElement.lang") == "\"bn\""; }))
      << evaluate(view, "JSON.stringify([typeof VX, typeof ipc, document.documentElement.lang, location.href, document.body.innerText.slice(0,200)])");
  // No visit to a site that never answered.
  for (const auto& entry : e.browser->history().entries()) EXPECT_NE(entry.url, kDown);

  const std::size_t before = tunnelsTo("down.example-school.org");
  EXPECT_GE(before, 1u);
  evaluate(view, "VX.call('retryLoad'); 1");
  EXPECT_TRUE(spinUntil([&] { return tunnelsTo("down.example-school.org") > before; }));
  // It fails again and the page comes back for the same address.
  EXPECT_TRUE(spinUntil([&] {
    return evaluate(view, "location.protocol") == "\"mirevo:\"" && enginePlatform().currentUrl(view) == kDown;
  }, 20000));
}

}  // namespace
