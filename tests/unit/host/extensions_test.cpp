// Browser extensions on an engine that cannot run them: the settings page's calls answer,
// every add ends in a note that says why nothing was added, and the listing reaches the
// browser's own pages only.
#include <algorithm>
#include <fstream>

#include "unit/host/host_fixture.h"

namespace mirevo::host::testing {
namespace {

class ExtensionsTest : public HostTest {
 protected:
  // The page events of type "orvex:extensions" a tab's own world received.
  std::vector<json> listings(TabId id) {
    std::vector<json> out;
    const std::string prefix = kOnlyInternal + "window.__vxEvent && __vxEvent(";
    for (const auto& s : viewOf(id).scripts) {
      if (s.rfind(prefix, 0) != 0) continue;
      auto e = json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 1));
      if (e["msg"]["type"] == "orvex:extensions") out.push_back(e["msg"]);
    }
    return out;
  }
  void call(TabId id, const std::string& cmd, const json& args = json::object()) {
    event(ev::TabIpc{id, "mirevo://localhost", json{{"kind", "page"}, {"cmd", cmd}, {"args", args}, {"id", 1}}.dump()});
  }
  std::string lastNote(TabId id) {
    auto l = listings(id);
    return l.empty() ? "(none)" : l.back()["note"].get<std::string>();
  }
};

TEST_F(ExtensionsTest, TheListingReachesEveryOwnPageAndSaysTheEngineCannotRunThem) {
  startShown({"https://a.example/"});
  const TabId web = win().active;
  send({{"cmd", "settings"}});
  const TabId first = win().active;
  send({{"cmd", "settings"}});
  const TabId second = win().active;
  call(first, "extList");
  const auto& scripts = viewOf(first).scripts;
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), kOnlyInternal + "window.__vxReply && __vxReply(1, false)"),
            scripts.end());
  for (TabId id : {first, second}) {
    ASSERT_EQ(listings(id).size(), 1u) << id;
    EXPECT_EQ(listings(id)[0], json({{"type", "orvex:extensions"}, {"list", json::array()}, {"note", ""},
                                     {"on", false}, {"supported", false}}));
  }
  EXPECT_TRUE(listings(web).empty());
  for (const auto& s : viewOf(web).pageScripts) EXPECT_EQ(s.find("orvex:extensions"), std::string::npos);

  // With the flag off nothing is looked at, even a folder with a manifest.
  std::filesystem::create_directories(dir.path() / "ext");
  std::ofstream(dir.path() / "ext" / "manifest.json") << "{}";
  call(first, "extAdd", {{"path", (dir.path() / "ext").string()}});
  EXPECT_EQ(lastNote(first), "Turn extensions on and restart the browser first.");
}

TEST_F(ExtensionsTest, AddingEndsInANoteThatSaysWhy) {
  std::filesystem::create_directories(dir.path() / "ext" / "good");
  std::ofstream(dir.path() / "ext" / "good" / "manifest.json") << "{}";
  std::filesystem::create_directories(dir.path() / "ext" / "folder" / "manifest.json");
  const std::string good = (dir.path() / "ext" / "good").string();

  extensionsEnabled = true;
  startShown();
  send({{"cmd", "settings"}});
  const TabId on = win().active;
  const struct {
    std::string path, note;
  } cases[] = {
      {"", "That folder has no manifest.json. Choose the unpacked extension folder."},
      {(dir.path() / "ext" / "folder").string(), "That folder has no manifest.json. Choose the unpacked extension folder."},
      {"  \"" + good + "\"  ", "Could not add it: This browser's engine on Linux cannot run Chrome extensions."},
  };
  for (const auto& c : cases) {
    call(on, "extAdd", {{"path", c.path}});
    EXPECT_EQ(lastNote(on), c.note) << c.path;
    EXPECT_EQ(listings(on).back()["on"], true);
  }
}

TEST_F(ExtensionsTest, ChangesOfUnknownActionsDoNothingAndEnablingNeedsThePin) {
  setPin("2468");
  startShown();
  send({{"cmd", "settings"}});
  const TabId page = win().active;
  for (const char* action : {"Enable", "toggle", ""}) call(page, "extChange", {{"id", "abc"}, {"action", action}});
  EXPECT_TRUE(listings(page).empty());
  call(page, "extChange", {{"id", "abc"}, {"action", "disable"}});
  ASSERT_EQ(listings(page).size(), 1u);
  EXPECT_EQ(lastNote(page), "");

  call(page, "extChange", {{"id", "abc"}, {"action", "enable"}});
  EXPECT_TRUE(win().pinPrompt);
  EXPECT_EQ(listings(page).size(), 1u);
  send({{"cmd", "unlock"}, {"pin", "2468"}});
  EXPECT_EQ(listings(page).size(), 2u);
}

TEST_F(ExtensionsTest, InformationSaysWhichStartOnlySettingsThisRunStartedWith) {
  startShown({}, {{"proxyServer", "http://10.0.0.1:3128"}, {"extensionsEnabled", true}});
  send({{"cmd", "settings"}});
  const TabId page = win().active;
  send({{"cmd", "setSettings"}, {"patch", {{"proxyServer", ""}}}});
  call(page, "getInfo");
  const std::string prefix = kOnlyInternal + "window.__vxReply && __vxReply(1, ";
  const std::string& s = viewOf(page).scripts.back();
  ASSERT_EQ(s.rfind(prefix, 0), 0u);
  const json info = json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 1));
  EXPECT_EQ(info["startup"]["proxyServer"], "http://10.0.0.1:3128");
  EXPECT_EQ(info["startup"]["extensionsEnabled"], true);
  EXPECT_EQ(info["startup"]["secureDns"], browser->settings().record()["secureDns"]);
}

}  // namespace
}  // namespace mirevo::host::testing
