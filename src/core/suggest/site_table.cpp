/*
 * Holds the fixed tables behind the address bar's suggestions and the exact-match lookups over
 * them. A shortcut stores only a host, which shortcutSite resolves through knownSiteByHost, so
 * display names are kept in the site table alone. The tables are constexpr data with static
 * storage, which keeps the returned pointers and spans valid for the whole run of the program.
 */
#include "core/suggest/site_table.h"

#include <array>

namespace mirevo::suggest {
namespace {

// Row order matters: correctionFor keeps the earlier of two equally near rows, and the suggestion
// builder offers matching rows in this order until its list is full. The count must follow the
// rows: too small does not compile, and too large leaves rows with an empty host at the end, which
// an empty lookup would match.
constexpr std::array<KnownSite, 76> kSites{{
    {"google.com", "Google"},
    {"youtube.com", "YouTube"},
    {"facebook.com", "Facebook"},
    {"wikipedia.org", "Wikipedia"},
    {"mail.google.com", "Gmail"},
    {"quran.com", "Quran.com"},
    {"sunnah.com", "Sunnah.com"},
    {"islamqa.info", "IslamQA"},
    {"web.whatsapp.com", "WhatsApp Web"},
    {"whatsapp.com", "WhatsApp"},
    {"instagram.com", "Instagram"},
    {"x.com", "X"},
    {"twitter.com", "Twitter"},
    {"linkedin.com", "LinkedIn"},
    {"messenger.com", "Messenger"},
    {"telegram.org", "Telegram"},
    {"tiktok.com", "TikTok"},
    {"pinterest.com", "Pinterest"},
    {"reddit.com", "Reddit"},
    {"quora.com", "Quora"},
    {"amazon.com", "Amazon"},
    {"ebay.com", "eBay"},
    {"aliexpress.com", "AliExpress"},
    {"alibaba.com", "Alibaba"},
    {"paypal.com", "PayPal"},
    {"github.com", "GitHub"},
    {"stackoverflow.com", "Stack Overflow"},
    {"w3schools.com", "W3Schools"},
    {"microsoft.com", "Microsoft"},
    {"microsoft365.com", "Microsoft 365"},
    {"outlook.com", "Outlook"},
    {"account.microsoft.com", "Microsoft account"},
    {"bing.com", "Bing"},
    {"duckduckgo.com", "DuckDuckGo"},
    {"yahoo.com", "Yahoo"},
    {"chatgpt.com", "ChatGPT"},
    {"openai.com", "OpenAI"},
    {"claude.ai", "Claude"},
    {"canva.com", "Canva"},
    {"zoom.us", "Zoom"},
    {"drive.google.com", "Google Drive"},
    {"docs.google.com", "Google Docs"},
    {"maps.google.com", "Google Maps"},
    {"translate.google.com", "Google Translate"},
    {"classroom.google.com", "Google Classroom"},
    {"meet.google.com", "Google Meet"},
    {"khanacademy.org", "Khan Academy"},
    {"coursera.org", "Coursera"},
    {"udemy.com", "Udemy"},
    {"medium.com", "Medium"},
    {"bbc.com", "BBC"},
    {"aljazeera.com", "Al Jazeera"},
    {"cnn.com", "CNN"},
    {"apple.com", "Apple"},
    {"icloud.com", "iCloud"},
    {"dropbox.com", "Dropbox"},
    {"booking.com", "Booking.com"},
    {"speedtest.net", "Speedtest"},
    {"islamicfinder.org", "IslamicFinder"},
    {"muslimpro.com", "Muslim Pro"},
    {"tanzil.net", "Tanzil"},
    {"islamweb.net", "Islamweb"},
    {"seekersguidance.org", "SeekersGuidance"},
    {"yaqeeninstitute.org", "Yaqeen Institute"},
    {"prothomalo.com", "Prothom Alo"},
    {"bdnews24.com", "bdnews24"},
    {"thedailystar.net", "The Daily Star"},
    {"jugantor.com", "Jugantor"},
    {"kalerkantho.com", "Kaler Kantho"},
    {"banglanews24.com", "Banglanews24"},
    {"daraz.com.bd", "Daraz"},
    {"bkash.com", "bKash"},
    {"rokomari.com", "Rokomari"},
    {"pathao.com", "Pathao"},
    {"chaldal.com", "Chaldal"},
    {"bikroy.com", "Bikroy"},
}};

// A keyword and the host it stands for. The host must also be a row of kSites, or shortcutSite
// finds the keyword and still returns nullptr.
struct Shortcut {
  std::string_view keyword;
  std::string_view host;
};

// Keywords are compared exactly, so each alias needs its own row, as "ig" and "insta" do for
// Instagram.
constexpr Shortcut kShortcuts[] = {
    {"fb", "facebook.com"},         {"yt", "youtube.com"},          {"ig", "instagram.com"},
    {"insta", "instagram.com"},     {"wiki", "wikipedia.org"},      {"gmail", "mail.google.com"},
    {"maps", "maps.google.com"},    {"drive", "drive.google.com"},  {"docs", "docs.google.com"},
    {"translate", "translate.google.com"}, {"wa", "web.whatsapp.com"}, {"quran", "quran.com"},
    {"hadith", "sunnah.com"},       {"so", "stackoverflow.com"},    {"gh", "github.com"},
};

// The word lists are named arrays because Action keeps only a span, which needs storage that
// outlives it. The suggestion builder tests whether a keyword begins with the lower-cased query,
// so the words must be lower case.
constexpr std::string_view kSettingsWords[] = {"settings", "options", "preferences"};
constexpr std::string_view kHistoryWords[] = {"history"};
constexpr std::string_view kBookmarkWords[] = {"bookmarks", "favourites", "favorites"};
constexpr std::string_view kDownloadWords[] = {"downloads"};
constexpr std::string_view kQuranWords[] = {"quran", "qur'an", "koran"};
constexpr std::string_view kReportWords[] = {"report", "parent report"};
constexpr std::string_view kAboutWords[] = {"about"};
constexpr std::string_view kPrivateWords[] = {"private", "incognito"};
constexpr std::string_view kNewTabWords[] = {"new tab"};
constexpr std::string_view kShieldWords[] = {"protection", "shield", "filter"};
constexpr std::string_view kPrintWords[] = {"print"};
constexpr std::string_view kFullscreenWords[] = {"fullscreen", "full screen"};

// One query can hit several rows: "pri" begins both "private" and "print", so both are offered, in
// this order.
constexpr Action kActions[] = {
    {kSettingsWords, "settings", "Settings"},
    {kHistoryWords, "history", "History"},
    {kBookmarkWords, "bookmarks", "Bookmarks"},
    {kDownloadWords, "downloads", "Downloads"},
    {kQuranWords, "quran", "Quran reader"},
    {kReportWords, "report", "Parent report"},
    {kAboutWords, "about", "About Mirevo"},
    {kPrivateWords, "privateTab", "New private tab"},
    {kNewTabWords, "newTab", "New tab"},
    {kShieldWords, "shield", "Protection panel"},
    {kPrintWords, "print", "Print this page"},
    {kFullscreenWords, "fullscreen", "Full screen"},
};

}  // namespace

std::span<const KnownSite> knownSites() { return kSites; }

const KnownSite* knownSiteByHost(std::string_view host) {
  for (const auto& s : kSites) {
    if (s.host == host) return &s;
  }
  return nullptr;
}

std::string displayName(std::string_view host) {
  const KnownSite* s = knownSiteByHost(host);
  return std::string(s ? s->name : host);
}

const KnownSite* shortcutSite(std::string_view typedHost) {
  std::string_view key = typedHost;
  // Lets "yt.com" work like "yt". The length check comes first because on a shorter key the
  // subtraction would wrap around and substr would throw. ".com" alone leaves an empty key, which
  // equals no keyword.
  if (key.size() >= 4 && key.substr(key.size() - 4) == ".com") key.remove_suffix(4);
  for (const auto& k : kShortcuts) {
    if (k.keyword == key) return knownSiteByHost(k.host);
  }
  return nullptr;
}

std::span<const Action> actions() { return kActions; }

}  // namespace mirevo::suggest
