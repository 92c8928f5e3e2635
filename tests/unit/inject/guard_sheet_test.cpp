// The picture guard sheet: the look read from the settings (as the screening script reads the
// blur), the shipped template filled in, and the browser giving each tab the sheet of the look
// in use, again when the look changes.
#include <gtest/gtest.h>

#include "core/assets/asset_tree.h"
#include "core/inject/guard_sheet.h"
#include "unit/host/host_fixture.h"

using namespace mirevo;
using nlohmann::json;

TEST(GuardSheet, TheLookIsTheScriptsBlurClampedTo8To60With28WhenUnreadable) {
  // The same table as the screening script's own test of its filter.
  const std::vector<std::pair<json, inject::GuardLook>> rows = {
      {json::object(), {28, false}},
      {{{"blurAmount", 0}}, {28, false}},
      {{{"blurAmount", "x"}}, {28, false}},
      {{{"blurAmount", 3}}, {8, false}},
      {{{"blurAmount", 99}}, {60, false}},
      {{{"blurAmount", 33}}, {33, false}},
      {{{"blurAmount", "40"}}, {40, false}},
      {{{"blurAmount", "40px"}}, {28, false}},
      {{{"blurAmount", nullptr}}, {28, false}},
      {{{"cover", "solid"}, {"blurAmount", 12}}, {12, true}},
      {{{"cover", 5}}, {28, false}},
      {json::array(), {28, false}},
  };
  for (const auto& [settings, look] : rows) EXPECT_EQ(inject::guardLook(settings), look) << settings.dump();
}

TEST(GuardSheet, TheShippedTemplateIsFilledEverywhereWithTheLook) {
  const std::string templ = assets::text("inject/guard.css");
  const std::string solid = inject::guardSheet(templ, {12, true});
  EXPECT_EQ(solid.find("__"), std::string::npos) << "no placeholder left";
  EXPECT_NE(solid.find("filter: blur(12px) brightness(0) saturate(.75) !important;"), std::string::npos);
  EXPECT_NE(solid.find("filter: blur(12px) brightness(0) grayscale(.65) brightness(.82) !important;"), std::string::npos);
  const std::string plain = inject::guardSheet(templ, {28, false});
  EXPECT_NE(plain.find("filter: blur(28px) saturate(.75) !important;"), std::string::npos);
  EXPECT_EQ(plain.find("brightness(0)"), std::string::npos);
  EXPECT_EQ(inject::guardSheet("", {28, false}), "");
}

class GuardSheetHostTest : public host::testing::HostTest {};

TEST_F(GuardSheetHostTest, EveryTabHasTheSheetOfTheLookInUseAndGetsTheNewOneWhenItChanges) {
  guardTemplate = "img { filter: __PENDING_FILTER__ } .h { filter: __HIDDEN_FILTER__ }";
  startShown({"https://a.example/", "https://b.example/"}, {{"blurAmount", 20}});
  const auto ids = tabIds();
  ASSERT_EQ(ids.size(), 2u);
  const std::vector<std::string> at20 = {
      "img { filter: blur(20px) saturate(.75) } .h { filter: blur(20px) grayscale(.65) brightness(.82) }"};
  for (auto id : ids) EXPECT_EQ(viewOf(id).spec.userStyleSheets, at20);

  // A change that leaves the look as it is does not restyle the tabs.
  viewOf(ids[0]).spec.userStyleSheets.clear();
  send({{"cmd", "setSettings"}, {"patch", {{"blurAmount", 20}, {"hideMen", true}}}});
  EXPECT_TRUE(viewOf(ids[0]).spec.userStyleSheets.empty());

  send({{"cmd", "setSettings"}, {"patch", {{"cover", "solid"}}}});
  const std::vector<std::string> solid = {
      "img { filter: blur(20px) brightness(0) saturate(.75) } "
      ".h { filter: blur(20px) brightness(0) grayscale(.65) brightness(.82) }"};
  for (auto id : ids) EXPECT_EQ(viewOf(id).spec.userStyleSheets, solid);
  // A tab opened later starts with it.
  send({{"cmd", "newTab"}});
  EXPECT_EQ(viewOf(win().active).spec.userStyleSheets, solid);
}

TEST_F(GuardSheetHostTest, WithoutATemplateTabsGetNoSheet) {
  startShown({"https://a.example/"});
  EXPECT_TRUE(viewOf(win().active).spec.userStyleSheets.empty());
}
