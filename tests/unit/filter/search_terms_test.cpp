#include <gtest/gtest.h>

#include "core/filter/search_terms.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::filter;
using mirevo::testing::engineParser;
using mirevo::testing::makeState;

TEST(SearchTerms, TablesAreComplete) {
  EXPECT_EQ(adultSearchTerms().size(), 66u);
  EXPECT_EQ(gamblingSearchTerms().size(), 16u);
  EXPECT_EQ(adultSearchTerms()[48], "bf video");
  EXPECT_EQ(adultSearchTerms()[65], "\xe0\xa4\xa8\xe0\xa4\x82\xe0\xa4\x97\xe0\xa5\x80");
}

TEST(SearchTerms, WordsAndPhrases) {
  struct Case { std::string_view query; int level; bool blocked; } cases[] = {
      {"Sex   Videos", 1, true},
      {"sexvideos", 1, false},
      {"18+ video", 1, true},
      {"xxx-rated", 1, true},
      {"pornography", 1, false},  // a longer word is not the term
      {"how to quit porn", 1, true},
      {"online casino", 0, false},
      {"online casino", 1, true},
      {"porn", 0, true},
      {"   ", 1, false},
      {"", 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(queryHasBlockedTerm(c.query, c.level), c.blocked) << c.query;
}

TEST(SearchTerms, SearchAddressesInOddEncodings) {
  auto state = makeState("{}");
  auto low = makeState("{}", {{"filterLevel", "low"}});
  struct Case { std::string_view url; bool blocked; bool blockedAtLow; } cases[] = {
      {"https://www.google.com/search?q=Sex+++Videos", true, true},
      {"https://www.google.com/search?q=%70orn", true, true},                     // percent-encoded letter
      {"https://www.google.com/search?q=PoRn", true, true},                       // mixed case
      {"https://www.google.com/search?%71=porn", true, true},                     // percent-encoded key
      {"https://www.google.com/search?q=%EF%BC%B0%EF%BD%8F%EF%BD%92%EF%BD%8E", true, true},  // full-width
      {"https://www.google.com/search?q=ｐｏｒｎ", true, true},                   // full-width, unescaped
      {"https://www.google.com/search?q=xxx-rated", true, true},
      {"https://www.google.com/search?query=a&q=porn", false, false},            // the first key decides
      {"https://www.google.com/search?hl=en", false, false},                     // no query key
      {"https://www.google.com/search?Q=porn", false, false},                    // keys are exact
      {"https://www.google.com/search?q=online+casino", true, false},
      {"https://images.google.co.uk/images?q=nudes", true, true},
      {"https://www.google.example/?q=porn", true, true},                        // any label 'google' but the last
      {"https://google/?q=porn", false, false},
      {"https://example.com/?q=porn", false, false},
      {"https://www.bing.com/search?q=porn", true, true},
      {"https://duckduckgo.com/?q=1xbet", true, false},
      {"https://search.brave.com/search?query=hentai", true, true},
      {"https://www.ecosia.org/search?q=naked", true, true},
      {"https://www.startpage.com/do/search?q=milf", true, true},
      {"https://search.yahoo.com/search?p=escorts", true, true},
      {"https://search.yahoo.com/search?q=escorts", false, false},               // Yahoo reads "p"
      {"https://m.youtube.com/results?search_query=blue+film", true, true},
      {"https://yandex.ru/search/?text=porno", true, true},
      {"https://yandex.com/search/?text=bet365", true, false},
      // Bengali, Arabic and Hindi, including spellings Unicode treats as the same text.
      {"https://www.google.com/search?q=%E0%A6%AA%E0%A6%B0%E0%A7%8D%E0%A6%A8", true, true},
      {"https://www.google.com/search?q=%E0%A6%AA%E0%A6%B0%E0%A7%8D%E2%80%8C%E0%A6%A8", true, true},  // ZWNJ
      {"https://www.google.com/search?q=%E0%A6%AA%E0%A6%B0%E0%A7%8D%E0%A6%A8%E0%A7%87%E0%A6%BE", true, true},  // o as two signs
      {"https://www.google.com/search?q=%D8%A7%D9%95%D8%A8%D8%A7%D8%AD%D9%8A", true, true},  // alef + hamza mark
      {"https://www.google.com/search?q=%EF%BA%B3%EF%BB%9C%EF%BA%B2", true, true},  // presentation forms
      {"https://www.google.com/search?q=%E0%A4%85%E0%A4%B6%E0%A5%8D%E0%A4%B2%E0%A5%80%E0%A4%B2+kahani", true, true},
      {"https://www.google.com/search?q=%E0%A6%9C%E0%A7%81%E0%A7%9F%E0%A6%BE", true, false},  // precomposed yya
      {"https://www.google.com/search?q=%FF%FE", false, false},                  // bytes that are no text
  };
  for (const auto& c : cases) {
    auto parsed = engineParser().parse(c.url);
    ASSERT_TRUE(parsed) << c.url;
    EXPECT_EQ(searchTermCheck(state, *parsed).has_value(), c.blocked) << c.url;
    EXPECT_EQ(searchTermCheck(low, *parsed).has_value(), c.blockedAtLow) << c.url;
  }
}
