// The lookup itself, against a resolver on 127.0.0.1 that speaks the real JSON form and
// misbehaves on request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/dns/doh_lookup.h"
#include "common/doh_server.h"

namespace mirevo::dns {
namespace {

using mirevo::testing::DohServer;
using namespace std::chrono_literals;

TEST(DohLookup, AsksByGetWithNameTypeAndJsonAccept) {
  DohServer server;
  EXPECT_EQ(lookup(server.endpoint(), "example.com"), Outcome::Allowed);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/dns-query?name=example.com&type=A");
  EXPECT_EQ(seen[0].accept, "application/dns-json");
}

TEST(DohLookup, ReadsTheResolversVerdict) {
  DohServer server;
  server.resolve("adult.example", "0.0.0.0");
  server.resolve("parental.example", "94.140.14.35");
  server.answer("missing.example", R"({"Status":3})");
  server.answer("filtered.example", R"({"Status":3,"Comment":["EDE(17): Filtered"]})");
  server.answer("servfail.example", R"({"Status":2})");
  EXPECT_EQ(lookup(server.endpoint(), "adult.example"), Outcome::Blocked);
  EXPECT_EQ(lookup(server.endpoint("/resolve"), "parental.example"), Outcome::Blocked);
  EXPECT_EQ(lookup(server.endpoint(), "news.example"), Outcome::Allowed);
  EXPECT_EQ(lookup(server.endpoint(), "missing.example"), Outcome::Allowed);
  EXPECT_EQ(lookup(server.endpoint(), "filtered.example"), Outcome::Blocked);
  EXPECT_EQ(lookup(server.endpoint(), "servfail.example"), Outcome::Failed);
}

TEST(DohLookup, AResolverThatMisbehavesGivesNoVerdict) {
  const struct {
    const char* name;
    DohServer::Mode mode;
  } cases[] = {
      {"garbage", DohServer::Mode::Garbage},
      {"error status", DohServer::Mode::ErrorStatus},
      {"redirect", DohServer::Mode::Redirect},
      {"oversized body", DohServer::Mode::Huge},
      {"silence", DohServer::Mode::Silent},
  };
  for (const auto& c : cases) {
    DohServer server;
    server.resolve("adult.example", "0.0.0.0");
    server.setMode(c.mode);
    EXPECT_EQ(lookup(server.endpoint(), "adult.example", nullptr, 400), Outcome::Failed) << c.name;
    // A redirect is never followed.
    for (const auto& r : server.requests()) EXPECT_EQ(r.target.rfind("/elsewhere", 0), std::string::npos) << c.name;
  }
}

TEST(DohLookup, ASlowAnswerWithinTheTimeLimitCounts) {
  DohServer server;
  server.resolve("adult.example", "0.0.0.0");
  server.setDelay(150ms);
  EXPECT_EQ(lookup(server.endpoint(), "adult.example"), Outcome::Blocked);
}

TEST(DohLookup, NoQuestionLeavesOverPlainHttpOrToAnUnusableEndpoint) {
  for (const char* endpoint : {"http://doh.invalid/dns-query", "ftp://127.0.0.1/dns-query", "", "not a url"}) {
    EXPECT_EQ(lookup(endpoint, "example.com"), Outcome::Failed) << endpoint;
  }
}

TEST(DohLookup, CancelEndsAWaitingLookup) {
  DohServer server;
  server.setMode(DohServer::Mode::Silent);
  std::atomic<bool> cancel{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    while (server.requestCount() == 0) std::this_thread::sleep_for(5ms);
    cancel = true;
  });
  // With a time limit of a minute, only the cancel can end this lookup in time.
  EXPECT_EQ(lookup(server.endpoint(), "example.com", &cancel, 60'000), Outcome::Failed);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

}  // namespace
}  // namespace mirevo::dns
