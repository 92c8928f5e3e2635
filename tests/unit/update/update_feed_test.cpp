// The update check: the version rule, what makes a feed, the result record, and the check
// against a feed served on this machine.
#include <gtest/gtest.h>

#include "common/file_server.h"
#include "core/settings/settings_defaults.h"
#include "core/update/update_feed.h"

namespace mirevo::update {
namespace {

using mirevo::testing::FileServer;

TEST(UpdateVersion, ThreeNumbersMadeOfDigits) {
  struct Case {
    const char* text;
    Version version;
  };
  const Case cases[] = {
      {"0.1.0", {0, 1, 0}},
      {"v0.1.0", {0, 1, 0}},
      {"vv2.3.4", {2, 3, 4}},
      {"1", {1, 0, 0}},
      {"1.2", {1, 2, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"2.0-beta4", {2, 4, 0}},
      {"1.x.3", {1, 0, 3}},
      {"", {0, 0, 0}},
      {"V1.0.0", {1, 0, 0}},                            // only a small v is removed; the digits still count
      {"99999999999999999999999.1", {0, 1, 0}},         // overflows: 0
      {"18446744073709551615.1", {18446744073709551615u, 1, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseVersion(c.text), c.version) << c.text;
}

TEST(UpdateFeed, ResultsAgainstTheProgramsVersion) {
  struct Case {
    std::string body;
    State state;
    std::string version;
  };
  auto feed = [](const std::string& version) {
    return R"({"version":")" + version + R"(","url":"https://mirevo.example/download"})";
  };
  const std::vector<Case> cases = {
      {feed("v0.1.0"), State::Current, "0.1.0"},
      {feed("0.1.1"), State::Newer, "0.1.1"},
      {feed("0.0.9"), State::Current, "0.1.0"},
      {feed("1"), State::Newer, "1"},
      {feed("0.1.0.9"), State::Current, "0.1.0"},
      // The first 20 characters of the version are all that is read.
      {feed("0.1.0000000000000000009"), State::Current, "0.1.0"},
      // Not an update: the download page is not https, too long, or not an address at all.
      {R"({"version":"9","url":"http://mirevo.example/download"})", State::Failed, ""},
      {R"({"version":"9","url":"https://mirevo.example/)" + std::string(1990, 'a') + R"("})", State::Failed, ""},
      {R"({"version":"9","url":"https://mirevo.example/a b"})", State::Failed, ""},
      {R"({"version":"9","url":"javascript:alert(1)//https://"})", State::Failed, ""},
      // Not a feed: wrong types, missing members, no digit in the version, not JSON.
      {R"({"version":9,"url":"https://mirevo.example/"})", State::Failed, ""},
      {R"({"version":"9"})", State::Failed, ""},
      {R"({"version":"latest","url":"https://mirevo.example/"})", State::Failed, ""},
      {R"(["9","https://mirevo.example/"])", State::Failed, ""},
      {"<html>moved</html>", State::Failed, ""},
      {"", State::Failed, ""},
  };
  for (const auto& c : cases) {
    const Result r = check("https://feed.example/latest.json", "0.1.0",
                           [&](const std::string&, const std::atomic<bool>*) { return c.body; });
    EXPECT_EQ(r.state, c.state) << c.body.substr(0, 80);
    EXPECT_EQ(r.version, c.version) << c.body.substr(0, 80);
    if (r.state == State::Newer) {
      EXPECT_EQ(r.url, "https://mirevo.example/download");
      EXPECT_EQ(r.toJson(), nlohmann::json({{"state", "newer"}, {"version", c.version}, {"url", r.url}}));
    }
  }
  // A request that failed.
  const Result failed =
      check("https://feed.example/", "0.1.0", [](const std::string&, const std::atomic<bool>*) { return std::nullopt; });
  EXPECT_EQ(failed.toJson(), nlohmann::json({{"state", "failed"}}));
}

TEST(UpdateFeed, OnlyASecureAddressIsAsked) {
  int asked = 0;
  const Fetch fetch = [&](const std::string&, const std::atomic<bool>*) {
    ++asked;
    return std::optional<std::string>(R"({"version":"9","url":"https://x.example/"})");
  };
  for (const char* address : {"", "http://feed.example/", "ftp://feed.example/", "feed.example", "https://"}) {
    const Result r = check(address, "0.1.0", fetch);
    EXPECT_EQ(r.state, State::NoFeed) << address;
    EXPECT_EQ(r.toJson(), nlohmann::json({{"state", "nofeed"}}));
  }
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(check("https://feed.example/", "0.1.0", fetch).toJson(),
            nlohmann::json({{"state", "newer"}, {"version", "9"}, {"url", "https://x.example/"}}));

  settings::Record record = settings::defaults();
  record["updateUrl"] = "  https://feed.example/latest.json\n";
  EXPECT_EQ(feedAddress(record), "https://feed.example/latest.json");
  record["updateUrl"] = false;
  EXPECT_EQ(feedAddress(record), "");
}

TEST(UpdateFeed, TheFeedIsFetchedFromAServer) {
  FileServer server;
  server.put("/feed.json", R"({"version":"0.2.0","url":"https://mirevo.example/get"})");
  FileServer::File missing;
  missing.status = 500;
  server.put("/broken.json", missing);
  server.put("/huge.json", R"({"version":"0.2.0","url":"https://mirevo.example/get","pad":")" +
                               std::string(kMaxFeedBytes, ' ') + "\"}");
  EXPECT_EQ(check(server.url("/feed.json"), "0.1.0", {}).state, State::Newer);
  EXPECT_EQ(check(server.url("/broken.json"), "0.1.0", {}).state, State::Failed);
  EXPECT_EQ(check(server.url("/nothing.json"), "0.1.0", {}).state, State::Failed);
  EXPECT_EQ(check(server.url("/huge.json"), "0.1.0", {}).state, State::Failed);
  EXPECT_EQ(fetchFeed(server.url("/feed.json"), nullptr), R"({"version":"0.2.0","url":"https://mirevo.example/get"})");
}

}  // namespace
}  // namespace mirevo::update
