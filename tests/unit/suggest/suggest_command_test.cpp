// The `suggest` command in the browser: which tabs it offers, the protection's own verdict
// on every offered site, and the sequence number the chrome matches answers by.
#include <fstream>

#include "unit/host/host_fixture.h"

namespace mirevo::host::testing {
namespace {

class SuggestCommandTest : public HostTest {
 protected:
  // The list the chrome was sent for `q` (the last answer carrying `seq`).
  json suggestions(const std::string& q, const json& seq = 4, const std::string& seqText = "4") {
    send({{"cmd", "suggest"}, {"q", q}, {"seq", seq}});
    const std::string prefix = "window.VXShell && VXShell.suggestions && VXShell.suggestions(" + seqText + ", ";
    const auto calls = chromeScripts(win(), prefix);
    if (calls.empty()) return nullptr;
    return json::parse(calls.back().substr(prefix.size(), calls.back().size() - prefix.size() - 1));
  }
  static std::vector<std::string> column(const json& list, const char* key) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item[key].get<std::string>());
    return out;
  }
};

TEST_F(SuggestCommandTest, OtherTabsOfThisWindowIncludingPrivateOnesButNoInternalPages) {
  startShown({"https://first.example/"});
  const TabId first = win().active;
  event(ev::Title{first, "Cooking at home"});
  send({{"cmd", "privateTab"}});
  const TabId secret = win().active;
  ASSERT_TRUE(tab(secret).isPrivate);
  event(ev::PageLoad{secret, true, "https://secret.example/"});
  event(ev::Title{secret, "Cooking in private"});
  send({{"cmd", "settings"}});
  event(ev::Title{win().active, "Cooking settings"});
  newTab("https://active.example/");
  event(ev::Title{win().active, "Cooking now"});
  const json list = suggestions("cooking");
  // "cooking" is one letter from a well-known host: its correction follows the tabs.
  EXPECT_EQ(column(list, "url"), (std::vector<std::string>{"tab:" + std::to_string(first), "tab:" + std::to_string(secret),
                                                           "https://booking.com", "cooking"}));
  EXPECT_EQ(column(list, "host"), (std::vector<std::string>{"first.example", "secret.example", "booking.com", ""}));
  EXPECT_EQ(list[0]["title"], "Cooking at home");
}

TEST_F(SuggestCommandTest, TheProtectionDecidesWhichSitesMayBeOffered) {
  std::ofstream(dir.path() / "bookmarks.json")
      << R"([{"url":"https://ok.example/soup","title":"Soup","at":1},)"
         R"({"url":"https://www.blocked.example/soup","title":"Soup too","at":2},)"
         R"({"url":"https://sub.blocked.example/soup","title":"More soup","at":3}])";
  startShown({}, {{"customBlock", {"blocked.example"}}});
  EXPECT_EQ(column(suggestions("soup"), "url"), (std::vector<std::string>{"https://ok.example/soup", "soup"}));
  // A well-known site the user's block list names is not offered either.
  send({{"cmd", "setSettings"}, {"patch", {{"customBlock", {"youtube.com"}}}}});
  EXPECT_EQ(column(suggestions("yt"), "kind"), std::vector<std::string>{"search"});
  EXPECT_EQ(column(suggestions("2+2"), "title"), (std::vector<std::string>{"= 4", "2+2"}));
}

TEST_F(SuggestCommandTest, TheSequenceNumberIsAWholeNumberTheChromeCanHoldElseZero) {
  startShown();
  EXPECT_FALSE(suggestions("a", 17, "17").is_null());
  EXPECT_FALSE(suggestions("a", 9007199254740991.0, "9007199254740991").is_null());
  for (const json& bad : {json(-1), json(2.5), json("7"), json(1e300), json(nullptr)}) {
    chromeOf(win()).scripts.clear();
    EXPECT_FALSE(suggestions("a", bad, "0").is_null()) << bad.dump();
  }
  EXPECT_EQ(suggestions(std::string(201, 'a')), json::array());
}

}  // namespace
}  // namespace mirevo::host::testing
