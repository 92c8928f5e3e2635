#include "core/protect/imitation.h"

#include <algorithm>
#include <vector>

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/text/utf8.h"

namespace mirevo::protect {
namespace {
constexpr std::array<Brand, 35> kBrands = {{
    {"google", "google.com"},       {"gmail", "gmail.com"},         {"youtube", "youtube.com"},
    {"facebook", "facebook.com"},   {"instagram", "instagram.com"}, {"whatsapp", "whatsapp.com"},
    {"messenger", "messenger.com"}, {"telegram", "telegram.org"},   {"twitter", "twitter.com"},
    {"tiktok", "tiktok.com"},       {"linkedin", "linkedin.com"},   {"microsoft", "microsoft.com"},
    {"outlook", "outlook.com"},     {"office365", "office.com"},    {"onedrive", "onedrive.com"},
    {"apple", "apple.com"},         {"icloud", "icloud.com"},       {"amazon", "amazon.com"},
    {"paypal", "paypal.com"},       {"netflix", "netflix.com"},     {"dropbox", "dropbox.com"},
    {"github", "github.com"},       {"yahoo", "yahoo.com"},         {"chatgpt", "chatgpt.com"},
    {"openai", "openai.com"},       {"binance", "binance.com"},     {"coinbase", "coinbase.com"},
    {"ebay", "ebay.com"},           {"aliexpress", "aliexpress.com"}, {"booking", "booking.com"},
    {"bkash", "bkash.com"},         {"nagad", "nagad.com.bd"},      {"daraz", "daraz.com.bd"},
    {"rokomari", "rokomari.com"},   {"wikipedia", "wikipedia.org"},
}};

constexpr std::array<std::string_view, 17> kGenuine = {
    "googleusercontent.com", "googlevideo.com",      "googleapis.com",       "google-analytics.com",
    "googletagmanager.com",  "youtube-nocookie.com", "githubusercontent.com", "githubassets.com",
    "microsoftonline.com",   "microsoftstore.com",   "amazonaws.com",        "paypalobjects.com",
    "paypal-community.com",  "dropboxusercontent.com", "dropboxapi.com",     "icloud-content.com",
    "apple-cloudkit.com",
};

constexpr std::array<std::string_view, 25> kPhishingWords = {
    "id",      "my",      "pay",     "gift",    "free",     "help",     "auth",    "login",    "bonus",
    "signin",  "secure",  "verify",  "update",  "unlock",   "wallet",   "online",  "sign-in",  "account",
    "support", "confirm", "recover", "service", "security", "accounts", "verification"};

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, from.size()) == from) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool isPhishingWord(std::string_view part) {
  return std::find(kPhishingWords.begin(), kPhishingWords.end(), part) != kPhishingWords.end();
}
}  // namespace

const std::array<Brand, 35>& brands() { return kBrands; }
const std::array<std::string_view, 17>& genuineLookAlikes() { return kGenuine; }

std::string foldLookAlike(std::string_view label) {
  const std::string pairs = replaceAll(replaceAll(label, "rn", "m"), "vv", "w");
  std::string out;
  for (char c : pairs) {
    switch (c) {
      case '!': case '1': case '|': out += 'l'; break;
      case '$': case '5': out += 's'; break;
      case '0': out += 'o'; break;
      case '3': out += 'e'; break;
      case '4': case '@': out += 'a'; break;
      case '7': out += 't'; break;
      case '8': out += 'b'; break;
      case '9': out += 'g'; break;
      case '-': break;
      default: out += c;
    }
  }
  return out;
}

bool withinEditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit) return false;
  // One row of the table; cells outside the band count as "too far".
  const std::size_t far = limit + 1;
  std::vector<std::size_t> row(b.size() + 1, far);
  for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > limit ? i - limit : 1;
    const std::size_t to = std::min(b.size(), i + limit);
    std::size_t diagonal = row[from - 1];
    row[from - 1] = from == 1 && i <= limit ? i : far;
    std::size_t best = row[from - 1];
    for (std::size_t j = from; j <= to; ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1), far});
      diagonal = above;
      best = std::min(best, row[j]);
    }
    if (best > limit) return false;
  }
  return row[b.size()] <= limit;
}

std::optional<std::string_view> imitationCheck(const url::Url& url) {
  std::string host = text::asciiLower(url.hostname);
  while (!host.empty() && host.back() == '.') host.pop_back();
  if (host.size() > 4 && host.compare(0, 4, "www.") == 0) host.erase(0, 4);
  if (host.find('.') == std::string::npos || filter::isIpAddress(host)) return std::nullopt;

  const std::string_view site = filter::registrableSite(host);
  const std::string_view label = site.substr(0, site.find('.'));
  const std::string_view prefix = std::string_view(host).substr(0, host.size() - site.size());
  std::vector<std::string_view> prefixLabels;
  if (prefix.size() > 1) prefixLabels = split(prefix.substr(0, prefix.size() - 1), '.');

  for (auto g : kGenuine) {
    if (site == g || filter::domainMatch(host, g)) return std::nullopt;
  }
  for (const auto& b : kBrands) {
    if (label == b.label || site == b.real) return std::nullopt;
  }

  const std::string folded = foldLookAlike(label);
  const auto dashParts = split(label, '-');
  const bool hasPhishingPart = std::any_of(dashParts.begin(), dashParts.end(), isPhishingWord);
  for (const auto& b : kBrands) {
    const std::size_t n = b.label.size();
    if (folded == b.label) return b.real;
    if (n >= 6) {
      const std::size_t t = n < 9 ? 1 : 2;
      const std::size_t diff = label.size() > n ? label.size() - n : n - label.size();
      if (diff <= t && withinEditDistance(label, b.label, t)) return b.real;
    }
    if (n >= 5) {
      if (dashParts.size() >= 2 && hasPhishingPart &&
          std::find(dashParts.begin(), dashParts.end(), b.label) != dashParts.end())
        return b.real;
      if (std::find(prefixLabels.begin(), prefixLabels.end(), b.label) != prefixLabels.end()) return b.real;
    }
  }
  return std::nullopt;
}

std::optional<std::string> fakeConsentHost(const filter::FilterState& state, const url::Url& url) {
  std::string host = filter::normaliseHost(url.hostname);
  if (host.empty() || filter::ruleCheck(state, host)) return std::nullopt;
  return host;
}

}  // namespace mirevo::protect
