#include <gtest/gtest.h>

#include "core/settings/page_view.h"
#include "core/settings/settings_store.h"

using namespace mirevo;
using settings::PageViewContext;

namespace {

settings::Record record(nlohmann::json patch) {
  auto r = settings::recordFromText(std::nullopt);
  r.update(patch);
  return r;
}

}  // namespace

TEST(PageSettingsView, AWebPageSeesItsOwnKeysAndNothingOfOtherSites) {
  const auto r = record({{"allowlist", {"example.com", "Other.org", "ample.com"}},
                         {"customBlock", {"secret.example"}},
                         {"allowReveal", true},
                         {"blockAds", true}});
  PageViewContext page{false, "News.Example.com", true, false};
  const auto view = settings::pageSettingsView(r, page);
  EXPECT_EQ(view["allowlist"], nlohmann::json({"example.com"}));
  EXPECT_FALSE(view.contains("customBlock"));
  EXPECT_FALSE(view.contains("sitePerms"));
  EXPECT_EQ(view["allowReveal"], true);
  EXPECT_EQ(view["blockAds"], true);
  EXPECT_EQ(view.size(), 33u) << view.dump();

  page.adsApply = false;
  page.lockEngaged = true;
  const auto locked = settings::pageSettingsView(r, page);
  EXPECT_EQ(locked["blockAds"], false);
  EXPECT_EQ(locked["allowReveal"], false) << "no reveal while the PIN lock holds";
  EXPECT_TRUE(settings::viewHolds(page, "allowReveal"));
  EXPECT_FALSE(settings::viewHolds(page, "customBlock"));
}

TEST(PageSettingsView, TheBrowsersOwnPagesSeeTheWholeRecord) {
  const auto r = record({{"customBlock", {"secret.example"}}});
  const PageViewContext page{true, "localhost", false, true};
  EXPECT_EQ(settings::pageSettingsView(r, page), r);
  EXPECT_TRUE(settings::viewHolds(page, "customBlock"));
}
