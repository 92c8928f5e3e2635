// Picture copies: which responses become copies, the limits, the redirect map and what a
// lookup finds.
#include <gtest/gtest.h>

#include <string>

#include "core/imgcache/copy_store.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo::imgcache;

namespace {

const mirevo::url::Parser& parser() { return mirevo::platform::threadUrlParser(); }

ResponseHead head(std::string_view url, int status, std::string_view type = "",
                  std::optional<std::string_view> location = std::nullopt) {
  ResponseHead h;
  h.url = url;
  h.status = status;
  h.contentType = type;
  h.location = location;
  return h;
}

// A picture response and its body, as the engine delivers them.
bool receive(CopyStore& store, std::string_view url, std::string body, std::string_view type = "image/png") {
  if (!store.onResponse(head(url, 200, type))) return false;
  store.onBody(url, type, SharedBytes::fromString(std::move(body)));
  return true;
}

TEST(CopyStore, WhichResponsesAreCopied) {
  CopyStore store(parser());
  struct Case {
    const char* url;
    int status;
    const char* type;
    bool copied;
  };
  const Case cases[] = {
      {"https://a.test/p.png", 200, "image/png", true},
      {"http://a.test/p.jpg", 200, "image/jpeg; charset=binary", true},
      {"https://a.test/cap.png", 200, "Image/PNG", true},
      {"https://a.test/v.svg", 200, "image/svg+xml", false},
      {"https://a.test/V.svg", 200, "IMAGE/SVG+XML", false},
      {"https://a.test/page", 200, "text/html", false},
      {"https://a.test/none", 200, "", false},
      {"https://a.test/partial.png", 206, "image/png", false},
      {"https://a.test/gone.png", 404, "image/png", false},
      {"ftp://a.test/p.png", 200, "image/png", false},
      {"data:image/png;base64,AA", 200, "image/png", false},
      {"mirevo://localhost/icons/icon-16.png", 200, "image/png", false},
  };
  for (const auto& c : cases) {
    const bool asked = store.onResponse(head(c.url, c.status, c.type));
    EXPECT_EQ(asked, c.copied) << c.url;
    EXPECT_EQ(store.isPending(c.url), c.copied) << c.url;
    if (asked) store.onBody(c.url, c.type, SharedBytes::fromString("bytes"));
    EXPECT_FALSE(store.isPending(c.url));
    EXPECT_EQ(store.find(c.url).state == CopyStore::State::Stored, c.copied) << c.url;
  }
  // The content type is kept exactly as received.
  EXPECT_EQ(store.find("https://a.test/cap.png").copy.contentType, "Image/PNG");
  EXPECT_EQ(store.find("https://a.test/cap.png").copy.bytes.view(), "bytes");
}

TEST(CopyStore, BodiesThatAreNotKeptEndTheReading) {
  CopyLimits limits;
  limits.perPicture = 10;
  CopyStore store(parser(), limits);
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://a.test/failed.png", std::nullopt},
      {"https://a.test/empty.png", std::string()},
      {"https://a.test/big.png", std::string(11, 'x')},
  };
  for (const auto& [url, body] : cases) {
    ASSERT_TRUE(store.onResponse(head(url, 200, "image/png")));
    EXPECT_EQ(store.find(url).state, CopyStore::State::Pending);
    std::optional<SharedBytes> bytes;
    if (body) bytes = SharedBytes::fromString(*body);
    store.onBody(url, "image/png", bytes);
    EXPECT_EQ(store.find(url).state, CopyStore::State::Missing) << url;
  }
  EXPECT_TRUE(receive(store, "https://a.test/max.png", std::string(10, 'x')));
  EXPECT_EQ(store.find("https://a.test/max.png").state, CopyStore::State::Stored);
  EXPECT_EQ(store.totalBytes(), 10u);
}

TEST(CopyStore, AnAddressKeepsItsFirstCopyAndTwoReadersBothEnd) {
  CopyStore store(parser());
  const char* url = "https://a.test/p.png";
  ASSERT_TRUE(store.onResponse(head(url, 200, "image/png")));
  ASSERT_TRUE(store.onResponse(head(url, 200, "image/webp")));  // a second view loads it too
  store.onBody(url, "image/png", SharedBytes::fromString("first"));
  EXPECT_EQ(store.find(url).state, CopyStore::State::Stored);
  EXPECT_TRUE(store.isPending(url));  // the other reading goes on
  store.onBody(url, "image/webp", SharedBytes::fromString("second!"));
  EXPECT_FALSE(store.isPending(url));
  EXPECT_EQ(store.find(url).copy.bytes.view(), "first");
  EXPECT_EQ(store.find(url).copy.contentType, "image/png");
  EXPECT_EQ(store.copies(), 1u);
  EXPECT_EQ(store.totalBytes(), 5u);
}

TEST(CopyStore, OldestCopiesLeaveFirstOverTheTotal) {
  CopyLimits limits;
  limits.total = 100;
  CopyStore store(parser(), limits);
  for (int i = 0; i < 3; ++i) receive(store, "https://a.test/" + std::to_string(i), std::string(30, 'x'));
  EXPECT_EQ(store.totalBytes(), 90u);
  // Use does not matter, only the order of arrival.
  EXPECT_EQ(store.find("https://a.test/0").state, CopyStore::State::Stored);
  receive(store, "https://a.test/3", std::string(30, 'x'));
  EXPECT_EQ(store.find("https://a.test/0").state, CopyStore::State::Missing);
  EXPECT_EQ(store.find("https://a.test/1").state, CopyStore::State::Stored);
  EXPECT_EQ(store.copies(), 3u);
  EXPECT_EQ(store.totalBytes(), 90u);
  receive(store, "https://a.test/big", std::string(95, 'x'));  // pushes all the others out
  EXPECT_EQ(store.copies(), 1u);
  EXPECT_EQ(store.totalBytes(), 95u);
  // An address whose copy left can be copied again.
  EXPECT_TRUE(receive(store, "https://a.test/0", "again"));
  EXPECT_EQ(store.find("https://a.test/0").copy.bytes.view(), "again");
}

TEST(CopyStore, RedirectsAreFollowedFromTheFirstAddress) {
  CopyStore store(parser());
  // Two redirects, one relative: the picture is found under the address the page asked for.
  store.onResponse(head("https://a.test/r1", 302, "text/html", "/r2"));
  store.onResponse(head("https://a.test/r2", 301, "", "https://cdn.test/p.png"));
  receive(store, "https://cdn.test/p.png", "pic");
  auto found = store.find("https://a.test/r1");
  EXPECT_EQ(found.state, CopyStore::State::Stored);
  EXPECT_EQ(found.address, "https://cdn.test/p.png");
  EXPECT_EQ(store.redirectCount(), 2u);

  // Nothing is recorded without a Location, for one that does not parse, or for a redirect
  // to itself; a new redirect of the same address replaces the old one.
  store.onResponse(head("https://a.test/x", 307));
  store.onResponse(head("https://a.test/y", 308, "", "http://[::1"));
  store.onResponse(head("https://a.test/z", 303, "", "https://a.test/z"));
  store.onResponse(head("https://a.test/304", 304, "", "https://a.test/other"));
  EXPECT_EQ(store.redirectCount(), 2u);
  store.onResponse(head("https://a.test/r2", 302, "", "https://cdn.test/q.png"));
  EXPECT_EQ(store.redirectCount(), 2u);
  EXPECT_EQ(store.find("https://a.test/r1").address, "https://cdn.test/q.png");
}

TEST(CopyStore, AChainOfSixRedirectsIsNotFollowedToItsEnd) {
  CopyStore store(parser());
  for (int i = 0; i < 6; ++i) {
    const std::string from = "https://a.test/" + std::to_string(i);
    const std::string to = "https://a.test/" + std::to_string(i + 1);
    store.onResponse(head(from, 302, "", to));
  }
  receive(store, "https://a.test/6", "end");
  EXPECT_EQ(store.find("https://a.test/0").state, CopyStore::State::Missing);
  EXPECT_EQ(store.find("https://a.test/0").address, "https://a.test/5");
  EXPECT_EQ(store.find("https://a.test/1").state, CopyStore::State::Stored);  // five moves
  // A loop ends too.
  store.onResponse(head("https://l.test/a", 302, "", "https://l.test/b"));
  store.onResponse(head("https://l.test/b", 302, "", "https://l.test/a"));
  EXPECT_EQ(store.find("https://l.test/a").state, CopyStore::State::Missing);
}

TEST(CopyStore, TheRedirectMapStartsOverWhenFull) {
  CopyLimits limits;
  limits.redirects = 3;
  CopyStore store(parser(), limits);
  for (int i = 0; i < 4; ++i) {
    store.onResponse(head("https://a.test/" + std::to_string(i), 302, "", "https://b.test/"));
  }
  EXPECT_EQ(store.redirectCount(), 4u);  // more than three only after this insert
  store.onResponse(head("https://a.test/4", 302, "", "https://b.test/"));
  EXPECT_EQ(store.redirectCount(), 1u);
  EXPECT_EQ(store.find("https://a.test/4").address, "https://b.test/");
  EXPECT_EQ(store.find("https://a.test/0").address, "https://a.test/0");
}

}  // namespace
