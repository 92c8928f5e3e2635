#include <gtest/gtest.h>

#include "core/protect/safe_search.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::protect;
using mirevo::testing::engineParser;

TEST(SafeSearch, RewriteTable) {
  struct Case { std::string_view url; std::optional<std::string_view> rewritten; } cases[] = {
      {"https://www.google.com/search?q=cats", "https://www.google.com/search?q=cats&safe=active"},
      {"https://www.google.com/search?q=cats&safe=active", std::nullopt},
      {"https://www.google.com/search?safe=off&q=cats", "https://www.google.com/search?q=cats&safe=active"},
      {"https://google.co.uk/search?q=a%20b#top", "https://google.co.uk/search?q=a+b&safe=active#top"},
      {"https://www.google.com/imagesearch?q=x", "https://www.google.com/imagesearch?q=x&safe=active"},
      {"https://www.google.com/search/?q=cats", std::nullopt},  // the path must be exactly /search
      {"https://images.google.com/search?q=cats", std::nullopt},
      {"https://www.google.com/search", "https://www.google.com/search?safe=active"},
      {"https://www.bing.com/search?q=cats", "https://www.bing.com/search?q=cats&adlt=strict"},
      {"https://www.bing.com/maps?q=cats", std::nullopt},
      {"https://duckduckgo.com/?q=cats", "https://duckduckgo.com/?q=cats&kp=1"},
      {"https://html.duckduckgo.com/html?q=cats&kp=-2", "https://html.duckduckgo.com/html?q=cats&kp=1"},
      {"https://duckduckgo.com/?t=h_", std::nullopt},
      {"https://uk.search.yahoo.com/search?p=cats", "https://uk.search.yahoo.com/search?p=cats&vm=r"},
      {"https://search.brave.com/videos?q=cats", "https://search.brave.com/videos?q=cats&safesearch=strict"},
      {"https://brave.com/search?q=cats", std::nullopt},
      {"https://www.google.com/search?q=caf%C3%A9&x", "https://www.google.com/search?q=caf%C3%A9&x=&safe=active"},
  };
  for (const auto& c : cases) {
    auto parsed = engineParser().parse(c.url);
    ASSERT_TRUE(parsed) << c.url;
    auto out = safeSearchRewrite(*parsed);
    EXPECT_EQ(out ? std::optional<std::string_view>(*out) : std::nullopt, c.rewritten) << c.url;
  }
}

TEST(SafeSearch, EscapedQueriesAreRewrittenAlikeFromEitherParser) {
  // The web process reads engine-serialised addresses with the fast parser, the host reads
  // typed text with the Standard's: escapes in the query or the fragment must not change
  // what either one makes of the address.
  struct Case { std::string_view url; std::string_view rewritten; } cases[] = {
      {"https://www.google.com/search?q=foo%2Ebar", "https://www.google.com/search?q=foo.bar&safe=active"},
      {"https://www.google.com/search?q=a#%41%41%41", "https://www.google.com/search?q=a&safe=active#%41%41%41"},
      {"https://www.google.com/search?q=%c3%a9&safe=%6Fff#%2e",
       "https://www.google.com/search?q=%C3%A9&safe=active#%2e"},
      {"https://www.google.com/search?q=%2541#", "https://www.google.com/search?q=%2541&safe=active#"},
      {"https://duckduckgo.com/?q=%41+b#x?y", "https://duckduckgo.com/?q=A+b&kp=1#x?y"},
      {"https://www.bing.com/search?q=%E2%9C%93%20ok", "https://www.bing.com/search?q=%E2%9C%93+ok&adlt=strict"},
  };
  for (const mirevo::url::Parser* parser :
       {&mirevo::platform::threadUrlParser(), &mirevo::platform::canonicalUrlParser()}) {
    for (const auto& c : cases) {
      auto parsed = parser->parse(c.url);
      ASSERT_TRUE(parsed) << c.url;
      EXPECT_EQ(safeSearchRewrite(*parsed), std::optional<std::string>(c.rewritten)) << c.url;
    }
  }
}

TEST(SafeSearch, RestrictedModeHeaderForTheVideoSite) {
  EXPECT_TRUE(restrictedModeHeader("www.youtube.com"));
  EXPECT_TRUE(restrictedModeHeader("M.YouTube.com"));
  EXPECT_TRUE(restrictedModeHeader("www.youtube-nocookie.com"));
  EXPECT_TRUE(restrictedModeHeader("youtubei.googleapis.com"));
  EXPECT_FALSE(restrictedModeHeader("notyoutube.com"));
  EXPECT_FALSE(restrictedModeHeader("www.googleapis.com"));
  EXPECT_EQ(restrictedModeHeader("youtube.com")->first, "YouTube-Restrict");
  EXPECT_EQ(restrictedModeHeader("youtube.com")->second, "Moderate");
}
