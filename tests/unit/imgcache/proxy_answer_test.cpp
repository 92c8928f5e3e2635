// The image proxy's answers: copies, waiting for a copy being read, and the two kinds of
// miss (404: may be loaded, 403: never), with the public-address rule.
#include <gtest/gtest.h>

#include <map>

#include "core/imgcache/proxy_answer.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo::imgcache;

namespace {

const mirevo::url::Parser& parser() { return mirevo::platform::threadUrlParser(); }

struct World {
  explicit World(CopyLimits limits = {}) : store(parser(), limits) {}
  CopyStore store;
  double clock = 0;
  int sleeps = 0;
  std::function<void()> onSleep;  // runs at each poll, as other threads would meanwhile
  std::map<std::string, std::vector<std::string>> dns = {
      {"public.test", {"93.184.216.34", "2606:2800:220:1:248:1893:25c8:1946"}},
      {"router.test", {"192.168.1.5"}},
      {"mixed.test", {"93.184.216.34", "10.1.2.3"}},
      {"mapped.test", {"::ffff:127.0.0.1"}},
  };
  std::vector<std::string> resolved;

  ProxyEnv env() {
    ProxyEnv e{parser()};
    e.now = [this] { return clock; };
    e.sleep = [this](int ms) {
      clock += ms;
      ++sleeps;
      if (onSleep) onSleep();
    };
    e.resolve = [this](const std::string& host, const std::atomic<bool>&) -> std::optional<std::vector<IpAddress>> {
      resolved.push_back(host);
      if (auto literal = IpAddress::parse(host)) return std::vector<IpAddress>{*literal};
      auto it = dns.find(host);
      if (it == dns.end()) return std::nullopt;
      std::vector<IpAddress> out;
      for (const auto& a : it->second) out.push_back(*IpAddress::parse(a));
      return out;
    };
    return e;
  }
  mirevo::origin::OriginResponse ask(std::optional<std::string> address, int waitMs = 400) {
    auto e = env();
    return answerProxy(store, address, waitMs, e);
  }
  void startReading(const std::string& url) {
    ResponseHead h;
    h.url = url;
    h.status = 200;
    h.contentType = "image/png";
    store.onResponse(h);
  }
};

TEST(PublicAddress, TheRangesThatAreNeverLoaded) {
  struct Case {
    const char* ip;
    bool isPublic;
  };
  const Case cases[] = {
      {"93.184.216.34", true},    {"0.0.0.0", false},         {"0.0.0.1", true},
      {"255.255.255.255", false}, {"10.200.0.1", false},      {"127.0.0.1", false},
      {"127.255.255.254", false}, {"172.15.255.255", true},   {"172.16.0.1", false},
      {"172.31.255.255", false},  {"172.32.0.0", true},       {"192.168.0.1", false},
      {"192.169.0.1", true},      {"169.254.169.254", false}, {"100.63.255.255", true},
      {"100.64.0.1", false},      {"100.127.255.255", false}, {"100.128.0.0", true},
      {"::", false},              {"::1", false},             {"::2", true},
      {"fe80::1", false},         {"febf::1", false},         {"fec0::1", true},
      {"fc00::1", false},         {"fdff::1", false},         {"fe00::1", true},
      {"2001:db8::1", true},      {"::ffff:192.168.1.5", false}, {"::ffff:8.8.8.8", true},
  };
  for (const auto& c : cases) {
    auto ip = IpAddress::parse(c.ip);
    ASSERT_TRUE(ip) << c.ip;
    EXPECT_EQ(isPublicAddress(*ip), c.isPublic) << c.ip;
  }
  EXPECT_FALSE(IpAddress::parse("example.com"));
}

TEST(ImageProxy, AddressesThatAreNoPictureAddressAre400) {
  World w;
  for (std::optional<std::string> a : {std::optional<std::string>(), std::optional<std::string>("ftp://public.test/a.png"),
                                        std::optional<std::string>(""), std::optional<std::string>("/a.png")}) {
    auto r = w.ask(a);
    EXPECT_EQ(r.status, 400) << a.value_or("<none>");
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.body(), "");
  }
  EXPECT_TRUE(w.resolved.empty());
}

TEST(ImageProxy, ACopyIsServedWithItsTypeAndBytes) {
  World w;
  w.startReading("https://public.test/a.png");
  std::string bytes("\x89PNG\0\1\2", 7);
  w.store.onBody("https://public.test/a.png", "Image/PNG", SharedBytes::fromString(bytes));
  auto r = w.ask("https://public.test/a.png");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "Image/PNG");
  EXPECT_EQ(r.header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.body(), bytes);
  EXPECT_TRUE(w.resolved.empty());  // a copy needs no lookup
}

TEST(ImageProxy, MissesTellWhetherTheAddressMayBeLoaded) {
  struct Case {
    const char* address;
    int status;
  };
  const Case cases[] = {
      {"https://public.test/a.png", 404},
      {"http://93.184.216.34/a.png", 404},
      {"https://localhost:8080/a.png", 403},
      {"http://LocalHost./a.png", 403},
      {"https://app.localhost/a.png", 403},
      {"https://printer.local/a.png", 403},
      {"https://metadata.google.internal/a.png", 403},
      {"https://router.test/a.png", 403},   // resolves to 192.168.1.5
      {"https://mixed.test/a.png", 403},    // one private address is enough
      {"https://mapped.test/a.png", 403},
      {"https://unknown.test/a.png", 403},  // resolution fails
      {"http://127.0.0.1:9000/a.png", 403},
      {"http://[::1]/a.png", 403},
      {"http://[2001:db8::1]/a.png", 404},
      {"http://0x7f.1/a.png", 403},         // 127.0.0.1 as the URL parser reads it
      {"https://", 403},                    // does not parse
  };
  for (const auto& c : cases) {
    World w;
    auto r = w.ask(c.address);
    EXPECT_EQ(r.status, c.status) << c.address;
    EXPECT_EQ(r.header("Content-Type"), "text/plain") << c.address;
    EXPECT_EQ(r.body(), "") << c.address;
  }
}

TEST(ImageProxy, APictureBeingReadIsWaitedForUpToTheLimit) {
  // Without "w": about 0.4 s, then a miss.
  World w;
  w.startReading("https://public.test/slow.png");
  auto r = w.ask("https://public.test/slow.png", 400);
  EXPECT_EQ(r.status, 404);
  EXPECT_GE(w.clock, 400);
  EXPECT_LT(w.clock, 400 + kProxyPollMs + 1);

  // With "w": the copy arrives after 3 s and is served.
  World v;
  v.startReading("https://public.test/slow.png");
  v.onSleep = [&v] {
    if (v.clock >= 3000 && v.store.isPending("https://public.test/slow.png")) {
      v.store.onBody("https://public.test/slow.png", "image/png", SharedBytes::fromString("late"));
    }
  };
  r = v.ask("https://public.test/slow.png", 8000);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body(), "late");
  EXPECT_LT(v.clock, 3000 + 2 * kProxyPollMs);

  // A reading that fails ends the wait at once.
  World f;
  f.startReading("https://router.test/p.png");
  f.onSleep = [&f] { f.store.onBody("https://router.test/p.png", "image/png", std::nullopt); };
  r = f.ask("https://router.test/p.png", 8000);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(f.sleeps, 1);
}

TEST(ImageProxy, ServedUnderTheFirstAddressOfARedirectAndGoneAfterEviction) {
  CopyLimits limits;
  limits.total = 10;
  World w(limits);
  ResponseHead redirect;
  redirect.url = "https://public.test/r";
  redirect.status = 302;
  redirect.location = "https://public.test/final.png";
  w.store.onResponse(redirect);
  w.startReading("https://public.test/final.png");
  w.store.onBody("https://public.test/final.png", "image/png", SharedBytes::fromString("12345678"));
  EXPECT_EQ(w.ask("https://public.test/r").body(), "12345678");
  // Newer copies push it out: its address answers as a miss again.
  w.startReading("https://public.test/new.png");
  w.store.onBody("https://public.test/new.png", "image/png", SharedBytes::fromString("abcdef"));
  EXPECT_EQ(w.ask("https://public.test/r").status, 404);
  EXPECT_EQ(w.ask("https://public.test/new.png").status, 200);
}

}  // namespace
