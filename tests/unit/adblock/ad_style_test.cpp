#include <gtest/gtest.h>

#include <algorithm>

#include "core/adblock/ad_style.h"

using namespace mirevo::adblock;

TEST(AdStyle, SelectorsAreGroupedTwelveToARule) {
  EXPECT_EQ(adStyleSheet({}), "");
  EXPECT_EQ(adStyleSheet({".a"}), ".a{display:none!important}");
  EXPECT_EQ(adStyleSheet({".a", "[id^=\"b\"]"}), ".a,[id^=\"b\"]{display:none!important}");

  std::vector<std::string> selectors;
  for (int i = 0; i < 25; ++i) selectors.push_back(".s" + std::to_string(i));
  const std::string css = adStyleSheet(selectors);
  EXPECT_EQ(std::count(css.begin(), css.end(), '\n'), 2);
  EXPECT_EQ(css.substr(0, css.find('\n')),
            ".s0,.s1,.s2,.s3,.s4,.s5,.s6,.s7,.s8,.s9,.s10,.s11{display:none!important}");
  EXPECT_EQ(css.substr(css.rfind('\n') + 1), ".s24{display:none!important}");
  EXPECT_NE(css.back(), '\n');

  selectors.resize(24);  // exactly two full groups: no empty third rule
  const std::string two = adStyleSheet(selectors);
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 1);
  EXPECT_EQ(two.substr(two.rfind('\n') + 1).find(".s12,"), 0u);
}

TEST(AdStyle, ShippedSheetHidesTheShippedSlots) {
  const std::string css = shippedAdStyleSheet();
  EXPECT_EQ(std::count(css.begin(), css.end(), '\n'), 6);  // 75 selectors: 6 rules of 12 and one of 3
  EXPECT_EQ(css.substr(0, css.find(',')), "ins.adsbygoogle");
  EXPECT_EQ(css.substr(css.rfind('\n') + 1),
            "[class*=\"adSlot\"],[class*=\"AdContainer\"],[class*=\"AdUnit\"]{display:none!important}");
}
