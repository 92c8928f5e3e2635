// Tab-strip and group operations, the closed-tab stack and the digit shortcuts.
#include "unit/host/host_fixture.h"

#include "host/pages.h"

namespace mirevo::host::testing {
namespace {

class TabStripTest : public HostTest {
 protected:
  // Five web tabs a..e.
  void SetUp() override { startShown({"a.example", "b.example", "c.example", "d.example", "e.example"}); }
  std::vector<GroupId> groupsInStrip() const {
    std::vector<GroupId> g;
    for (const auto& t : win().tabs) g.push_back(t.group);
    return g;
  }
  GroupId groupNew(TabId id, const std::string& name = "") {
    send({{"cmd", "tabGroup"}, {"id", id}, {"group", "new"}, {"name", name}});
    return win().groups.back().id;
  }
};

TEST_F(TabStripTest, MovingJoinsAndLeavesGroups) {
  const auto ids = tabIds();  // a b c d e
  const GroupId g = groupNew(ids[1]);
  send({{"cmd", "tabGroup"}, {"id", ids[2]}, {"group", g}});
  // a b c d e with b, c in g. Moving e between b and c joins g.
  send({{"cmd", "tabMove"}, {"id", ids[4]}, {"to", 2}});
  EXPECT_EQ(tabIds(), (std::vector<TabId>{ids[0], ids[1], ids[4], ids[2], ids[3]}));
  EXPECT_EQ(groupsInStrip(), (std::vector<GroupId>{0, g, g, g, 0}));
  // Moving c away from every other tab of g takes it out of g.
  send({{"cmd", "tabMove"}, {"id", ids[2]}, {"to", 99}});
  EXPECT_EQ(tabIds().back(), ids[2]);
  EXPECT_EQ(win().tab(ids[2])->group, 0u);
  // A move to an unusable position goes to the start.
  send({{"cmd", "tabMove"}, {"id", ids[3]}, {"to", "x"}});
  EXPECT_EQ(tabIds().front(), ids[3]);
}

TEST_F(TabStripTest, PinningLeavesTheGroupAndTheEmptyGroupDisappears) {
  const auto ids = tabIds();
  const GroupId g = groupNew(ids[3], "  Reading list for the whole long week  ");
  ASSERT_EQ(win().groups.size(), 1u);
  EXPECT_EQ(win().groups[0].name, "Reading list for the who");  // trimmed, first 24 characters
  send({{"cmd", "tabPin"}, {"id", ids[3]}});
  EXPECT_TRUE(win().tab(ids[3])->pinned);
  EXPECT_EQ(win().tab(ids[3])->group, 0u);
  EXPECT_TRUE(win().groups.empty());
  EXPECT_EQ(tabIds().front(), ids[3]) << "pinned tabs come first";
  EXPECT_EQ(browser->settings().record()["pinnedTabs"], json({"https://d.example"}));
  (void)g;
}

TEST_F(TabStripTest, GroupColoursCycleAfterEight) {
  std::vector<std::string> colours;
  for (int i = 0; i < 9; ++i) {
    send({{"cmd", "tabGroup"}, {"id", tabIds()[std::size_t(i % 5)]}, {"group", "new"}});
    colours.push_back(win().groups.back().color);
  }
  EXPECT_EQ(colours[0], "#10b981");
  EXPECT_EQ(colours[7], "#84cc16");
  EXPECT_EQ(colours[8], "#10b981");
}

TEST_F(TabStripTest, GroupingPutsTheTabAfterTheGroupsLastTab) {
  const auto ids = tabIds();
  const GroupId g = groupNew(ids[0]);
  send({{"cmd", "tabGroup"}, {"id", ids[4]}, {"group", g}});
  EXPECT_EQ(tabIds(), (std::vector<TabId>{ids[0], ids[4], ids[1], ids[2], ids[3]}));
  // A group id nobody has changes nothing at all.
  send({{"cmd", "tabGroup"}, {"id", ids[2]}, {"group", 77}});
  EXPECT_EQ(win().tab(ids[2])->group, 0u);
  EXPECT_EQ(tabIds(), (std::vector<TabId>{ids[0], ids[4], ids[1], ids[2], ids[3]}));
}

TEST_F(TabStripTest, GroupSetValidatesAndFoldingMovesAwayFromTheFoldedGroup) {
  const auto ids = tabIds();
  const GroupId g = groupNew(ids[0], "News");
  send({{"cmd", "groupSet"}, {"group", g}, {"color", "#ABCDEF"}, {"name", 5}});
  EXPECT_EQ(win().groups[0].color, "#ABCDEF");
  EXPECT_EQ(win().groups[0].name, "News");
  send({{"cmd", "groupSet"}, {"group", g}, {"color", "#abcdeg"}});
  EXPECT_EQ(win().groups[0].color, "#ABCDEF");
  send({{"cmd", "activate"}, {"id", ids[0]}});
  send({{"cmd", "groupSet"}, {"group", g}, {"collapsed", true}});
  EXPECT_TRUE(win().groups[0].collapsed);
  EXPECT_EQ(win().active, ids[1]);
}

TEST_F(HostTest, FoldingTheGroupOfEveryTabOpensANewTabPage) {
  startShown({"a.example"});
  const TabId only = win().active;
  send({{"cmd", "tabGroup"}, {"group", "new"}});
  const GroupId g = win().groups.back().id;
  send({{"cmd", "groupSet"}, {"group", g}, {"collapsed", true}});
  ASSERT_EQ(win().tabs.size(), 2u);
  EXPECT_NE(win().active, only);
  EXPECT_EQ(viewOf(win().active).url, std::string(kNewTabPage));
}

TEST_F(TabStripTest, UngroupAndCloseGroup) {
  const auto ids = tabIds();
  const GroupId g = groupNew(ids[1]);
  send({{"cmd", "tabGroup"}, {"id", ids[2]}, {"group", g}});
  send({{"cmd", "groupUngroup"}, {"group", "1"}});  // not a number: nothing happens
  EXPECT_EQ(win().groups.size(), 1u);
  send({{"cmd", "groupClose"}, {"group", g}});
  EXPECT_EQ(tabIds(), (std::vector<TabId>{ids[0], ids[3], ids[4]}));
  EXPECT_TRUE(win().groups.empty());
}

TEST_F(TabStripTest, CloseOthersAndCloseRightSparePinnedTabs) {
  const auto ids = tabIds();
  send({{"cmd", "tabPin"}, {"id", ids[4]}});  // e first
  send({{"cmd", "tabCloseRight"}, {"id", ids[1]}});
  EXPECT_EQ(tabIds(), (std::vector<TabId>{ids[4], ids[0], ids[1]}));
  EXPECT_EQ(win().active, ids[1]);
  send({{"cmd", "tabCloseOthers"}, {"id", ids[0]}});
  EXPECT_EQ(tabIds(), (std::vector<TabId>{ids[4], ids[0]}));
}

TEST_F(TabStripTest, DuplicateLandsBesideTheTabInItsGroup) {
  const auto ids = tabIds();
  const GroupId g = groupNew(ids[1]);
  send({{"cmd", "tabDuplicate"}, {"id", ids[1]}});
  ASSERT_EQ(win().tabs.size(), 6u);
  const Tab& copy = win().tabs[2];
  EXPECT_EQ(copy.url, "https://b.example");
  EXPECT_EQ(copy.group, g);
  EXPECT_EQ(win().active, copy.id);
}

TEST_F(TabStripTest, ClosedTabStackSkipsPrivateAndInternalAndKeeps25) {
  send({{"cmd", "closeTab"}, {"id", tabIds()[0]}});
  ASSERT_EQ(win().closedTabs.size(), 1u);
  send({{"cmd", "settings"}});
  send({{"cmd", "closeTab"}});
  EXPECT_EQ(win().closedTabs.size(), 1u) << "internal page";
  send({{"cmd", "privateTab"}});
  ASSERT_TRUE(win().activeTab()->isPrivate);
  send({{"cmd", "closeTab"}});
  EXPECT_EQ(win().closedTabs.size(), 1u) << "private tab";
  for (int i = 0; i < 26; ++i) {
    newTab("https://site" + std::to_string(i) + ".example/");
    send({{"cmd", "closeTab"}});
  }
  EXPECT_EQ(win().closedTabs.size(), 25u);
  EXPECT_EQ(win().closedTabs.back(), "https://site25.example/");
  EXPECT_EQ(win().closedTabs.front(), "https://site1.example/");
  send({{"cmd", "reopenTab"}});
  EXPECT_EQ(viewOf(win().active).url, "https://site25.example/");
  EXPECT_FALSE(win().activeTab()->isPrivate);
}

TEST_F(TabStripTest, DigitShortcutsAndWrapping) {
  const auto ids = tabIds();
  struct Case {
    const char* cmd;
    TabId want;
  };
  const Case cases[] = {{"tab9", ids[4]}, {"tab1", ids[0]}, {"tab6", ids[0]}, {"prevTab", ids[4]},
                        {"nextTab", ids[0]}, {"tab3", ids[2]}};
  for (const auto& c : cases) {
    send({{"cmd", c.cmd}});
    EXPECT_EQ(win().active, c.want) << c.cmd;
  }
}

TEST_F(TabStripTest, PagesOfTheBrowserAreOpenedOnce) {
  send({{"cmd", "history"}});
  const TabId library = win().active;
  EXPECT_EQ(viewOf(library).url, std::string(kLibraryHistoryPage));
  send({{"cmd", "activate"}, {"id", tabIds()[0]}});
  send({{"cmd", "bookmarks"}});
  EXPECT_EQ(win().active, library);
  EXPECT_EQ(viewOf(library).url, std::string(kLibraryBookmarksPage));
  EXPECT_EQ(win().tabs.size(), 6u);
}

TEST_F(HostTest, MutingRemembersTheSiteForNormalWebTabs) {
  startShown({"https://www.Music.example/x"});
  send({{"cmd", "tabMute"}});
  EXPECT_TRUE(win().activeTab()->muted);
  EXPECT_TRUE(viewOf(win().active).muted);
  EXPECT_EQ(browser->settings().record()["mutedSites"], json({"music.example"}));
  // A new page of a muted site is muted when its navigation starts.
  const TabId other = newTab("https://news.example/");
  event(ev::NavStart{other, "https://radio.music.example/live"});
  EXPECT_TRUE(win().tab(other)->muted);
  event(ev::NavStart{other, "https://quiet.example/"});
  EXPECT_FALSE(win().tab(other)->muted);
  send({{"cmd", "tabMute"}, {"id", win().tabs[0].id}});
  EXPECT_EQ(browser->settings().record()["mutedSites"], json::array());
}

}  // namespace
}  // namespace mirevo::host::testing
