#include <gtest/gtest.h>

#include "core/filter/blocked.h"
#include "core/filter/title_notes.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::filter;
using mirevo::testing::engineParser;

TEST(Blocked, PageAddressEncodesTheUrlAsAFormValue) {
  EXPECT_EQ(blockedPageAddress("https://example.com/p?x=1&y=2", "adult"),
            "mirevo://localhost/pages/blocked.html?u=https%3A%2F%2Fexample.com%2Fp%3Fx%3D1%26y%3D2&c=adult");
  EXPECT_EQ(blockedPageAddress("http://a.test/a b", "insecure"),
            "mirevo://localhost/pages/blocked.html?u=http%3A%2F%2Fa.test%2Fa+b&c=insecure");
  EXPECT_EQ(fakeSitePageAddress("https://paypa1.com/", "paypal.com"),
            "mirevo://localhost/pages/blocked.html?u=https%3A%2F%2Fpaypa1.com%2F&c=fake&r=paypal.com");
}

TEST(Blocked, EffectsCountAlertAndNavigate) {
  auto adult = blockedEffects("https://WWW.Adult.test/x", "adult", engineParser());
  EXPECT_EQ(adult.counters, (std::vector<std::string>{"blocked", "blocked:adult"}));
  ASSERT_TRUE(adult.alert);
  EXPECT_EQ(adult.alert->kind, "warning");
  EXPECT_EQ(adult.alert->title, "Blocked");
  EXPECT_EQ(adult.alert->text, "**adult.test** was blocked (adult content). Guard your gaze, guard your heart.");
  EXPECT_EQ(adult.alert->key, "blk:adult.test");
  EXPECT_EQ(adult.pageAddress, blockedPageAddress("https://WWW.Adult.test/x", "adult"));

  auto search = blockedEffects("https://www.google.com/search?q=porn", "search", engineParser());
  EXPECT_NE(search.alert->text.find("(unsafe content)"), std::string::npos);
  EXPECT_EQ(blockedEffects("not a url", "custom", engineParser()).alert, std::nullopt);  // no host, no alert

  auto insecure = blockedEffects("http://plain.test/", "insecure", engineParser());
  EXPECT_TRUE(insecure.counters.empty());
  EXPECT_FALSE(insecure.alert);
  EXPECT_EQ(insecure.pageAddress, blockedPageAddress("http://plain.test/", "insecure"));
}

TEST(Blocked, ReasonTexts) {
  struct Case { std::string_view category, text; } cases[] = {
      {"dns", "flagged by Family DNS"}, {"adult", "adult content"},     {"dating", "a dating site"},
      {"custom", "on your block list"}, {"bypass", "a proxy or VPN site"}, {"keyword", "a filtered keyword"},
      {"gambling", "gambling"},         {"notallowed", "unsafe content"},  {"search", "unsafe content"},
  };
  for (const auto& c : cases) EXPECT_EQ(blockReasonText(c.category), c.text);
}

TEST(TitleNotes, LoanBeforeBetting) {
  struct Case { std::string_view title; std::string_view note; } cases[] = {
      {"Best Payday Loan rates", "Riba warning"},
      {"Casino bonus and PERSONAL LOAN deals", "Riba warning"},
      {"Live Sports Betting odds", "Gambling warning"},
      {"Loans explained", ""},
  };
  for (const auto& c : cases) {
    auto note = noteForTitle(c.title);
    EXPECT_EQ(note ? note->title : "", c.note) << c.title;
  }
}

TEST(TitleNotes, AlertIsGatedAndKeyedByHost) {
  auto alert = titleNoteAlert(true, "https://www.Bank.test/offers", "Instant loan today", engineParser());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->kind, "caution");
  EXPECT_EQ(alert->key, "finance:bank.test");
  EXPECT_EQ(alert->text.substr(0, 41), "This page is about **interest-based** loa");
  EXPECT_FALSE(titleNoteAlert(false, "https://bank.test/", "Instant loan today", engineParser()));
  EXPECT_FALSE(titleNoteAlert(true, "mirevo://localhost/pages/newtab.html", "casino", engineParser()));
}
