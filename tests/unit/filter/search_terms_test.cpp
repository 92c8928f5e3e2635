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

// Words written in disguise are read a second time; ordinary words that merely resemble a
// term (place names, school and medical words, sizes and model numbers) keep their verdict.
TEST(SearchTerms, DisguisedWordsAndTheWordsTheyMustNotCatch) {
  struct Case { std::string_view query; bool blocked; bool blockedAtLow; } cases[] = {
      {"p o r n", true, true},
      {"P.O.R.N", true, true},
      {"p-o-r-n", true, true},
      {"p_o_r_n", true, true},
      {"x . x . x", true, true},
      {"p0rn", true, true},
      {"P0RNHUB", true, true},
      {"m1lf", true, true},
      {"h3nt41", true, true},
      {"n@ked", true, true},
      {"pu$$y", true, true},
      {"e$c0rt", true, true},
      {"p\u00f6rn", true, true},             // ö
      {"nu\u0308de\u0301", true, true},      // marks written apart
      {"po\u0336\u0336rn", true, true},      // a mark laid over a letter
      {"poooorn", true, true},
      {"xxxxxx", true, true},
      {"b00bs", true, true},
      {"s3x v1de0", true, true},            // a phrase, one word in disguise is enough
      {"s e x y girls", true, true},
      {"c4sino", true, false},
      {"onl1ne c4sino", true, false},
      {"1xb3t", true, false},
      // Must keep their verdict.
      {"pornography", false, false},
      {"hentaigana", false, false},
      {"milford sound", false, false},
      {"battle of monte cassino", false, false},  // two s are no stretched letter
      {"sussex essex middlesex", false, false},
      {"scunthorpe", false, false},
      {"bobs burgers", false, false},
      {"xx", false, false},
      {"x men", false, false},
      {"malcolm x", false, false},
      {"xxxl t-shirt", false, false},
      {"4x4 cars", false, false},
      {"b12 vitamin", false, false},
      {"mp3 player", false, false},
      {"h1n1 symptoms", false, false},
      {"covid-19 ps5 win10", false, false},
      {"u s a", false, false},
      {"s e x education", false, false},
      {"caf\u00e9 na\u00efve z\u00fcrich", false, false},
      {"$100 email@domain.com", false, false},
      {"coooool", false, false},
      {"sexvideos", false, false},  // no word is a term, disguised or not
  };
  for (const auto& c : cases) {
    EXPECT_EQ(queryHasBlockedTerm(c.query, 1), c.blocked) << c.query;
    EXPECT_EQ(queryHasBlockedTerm(c.query, 0), c.blockedAtLow) << c.query;
  }
  const auto match = findBlockedTerm("cheap P 0 R N now", 1);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->term, "porn");
  EXPECT_EQ(match->written, "p 0 r n");
  const auto plain = findBlockedTerm("porn", 1);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->written, "");
}
