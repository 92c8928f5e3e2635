// What a family resolver's JSON answer means: the blocked answers of both providers, the
// extended errors a filtering resolver adds, and everything that is no verdict at all.
#include <gtest/gtest.h>

#include <string>

#include "core/dns/doh_answer.h"

namespace mirevo::dns {
namespace {

struct Case {
  const char* name;
  std::string body;
  Outcome outcome;
};

std::string withAnswer(int status, const std::string& records, const std::string& extra = "") {
  return R"({"Status":)" + std::to_string(status) + R"(,"TC":false,"RD":true,"RA":true,"AD":false,"CD":false,)" +
         R"("Question":[{"name":"site.example","type":1}],"Answer":[)" + records + "]" + extra + "}";
}

std::string a(const std::string& data) { return R"({"name":"site.example","type":1,"TTL":60,"data":")" + data + R"("})"; }

TEST(DohAnswer, VerdictOfEachKindOfAnswer) {
  const std::string cname = R"({"name":"site.example","type":5,"TTL":60,"data":"edge.example."})";
  const Case cases[] = {
      {"an ordinary address", withAnswer(0, a("104.16.132.229")), Outcome::Allowed},
      // Cloudflare's family filter: a null address and "Filtered".
      {"cloudflare filtered", withAnswer(0, a("0.0.0.0"), R"(,"Comment":["EDE(17): Filtered"])"), Outcome::Blocked},
      {"null address alone", withAnswer(0, a("0.0.0.0")), Outcome::Blocked},
      {"null IPv6 address", withAnswer(0, a("::")), Outcome::Blocked},
      // AdGuard's block pages; its resolvers' own addresses are ordinary ones.
      {"adguard parental block page", withAnswer(0, a("94.140.14.35")), Outcome::Blocked},
      {"adguard safe browsing block page", withAnswer(0, a("94.140.14.33")), Outcome::Blocked},
      {"an adguard resolver address", withAnswer(0, a("94.140.14.14")), Outcome::Allowed},
      {"blocked address after a CNAME", withAnswer(0, cname + "," + a("0.0.0.0")), Outcome::Blocked},
      {"records that are not objects are skipped", withAnswer(0, R"(7,"x",null,)" + a("0.0.0.0")), Outcome::Blocked},
      {"data that is not text is skipped", withAnswer(0, R"({"type":1,"data":0})"), Outcome::Allowed},
      {"an address that only looks like one", withAnswer(0, a("0.0.0.0 ")), Outcome::Allowed},
      {"Answer not an array", R"({"Status":0,"Answer":{"data":"0.0.0.0"}})", Outcome::Allowed},
      // A name that does not exist says nothing against the site...
      {"NXDOMAIN", R"({"Status":3,"Question":[{"name":"nope.example","type":1}]})", Outcome::Allowed},
      {"no Answer", R"({"Status":0})", Outcome::Allowed},
      // ...unless the resolver says it filtered the name.
      {"NXDOMAIN filtered", R"({"Status":3,"Comment":["EDE(17): Filtered"]})", Outcome::Blocked},
      {"REFUSED blocked (comment as text)", R"({"Status":5,"Comment":"EDE(15): Blocked"})", Outcome::Blocked},
      {"REFUSED censored", R"({"Status":5,"Comment":["Response from 1.2.3.4","EDE(16): Censored"]})", Outcome::Blocked},
      // Other extended errors are not a filter's verdict.
      {"prohibited is not filtering", R"({"Status":0,"Comment":["EDE(18): Prohibited"]})", Outcome::Allowed},
      {"a stale answer", R"({"Status":0,"Comment":["EDE(3): Stale Answer"]})", Outcome::Allowed},
      {"a longer code", R"j({"Status":0,"Comment":["EDE(170)"]})j", Outcome::Allowed},
      {"a code cut short", R"({"Status":0,"Comment":["EDE(17"]})", Outcome::Allowed},
      // No verdict.
      {"REFUSED without a reason", R"({"Status":5})", Outcome::Failed},
      {"SERVFAIL", R"({"Status":2,"Comment":["EDE(22): No Reachable Authority"]})", Outcome::Failed},
      {"no Status", R"({"Question":[]})", Outcome::Failed},
      {"Status as text", R"({"Status":"0"})", Outcome::Failed},
      {"empty object", "{}", Outcome::Failed},
      {"an array", R"([{"Status":0}])", Outcome::Failed},
      {"empty body", "", Outcome::Failed},
      {"an HTML page", "<html><body>502 Bad Gateway</body></html>", Outcome::Failed},
      {"cut short", R"({"Status":0,"Answer":[{"data":"0.0.)", Outcome::Failed},
      {"nested without end", "{\"Status\":0,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       Outcome::Failed},
  };
  for (const auto& c : cases) EXPECT_EQ(readAnswer(c.body), c.outcome) << c.name;
}

}  // namespace
}  // namespace mirevo::dns
