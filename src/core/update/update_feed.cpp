#include "core/update/update_feed.h"

#include <limits>

#include "core/net/http_get.h"
#include "core/stores/json_text.h"
#include "core/text/utf8.h"

namespace mirevo::update {
namespace {

std::uint64_t partNumber(std::string_view part) {
  std::uint64_t n = 0;
  bool any = false;
  for (char c : part) {
    if (c < '0' || c > '9') continue;
    any = true;
    const auto digit = std::uint64_t(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  return any ? n : 0;
}

bool hasDigit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }

bool plainAddress(std::string_view url) {
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

const char* stateName(State s) {
  switch (s) {
    case State::Newer: return "newer";
    case State::Current: return "current";
    case State::NoFeed: return "nofeed";
    case State::Failed: break;
  }
  return "failed";
}

}  // namespace

Version parseVersion(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  Version v{0, 0, 0};
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::size_t dot = text.find('.');
    v[i] = partNumber(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return v;
}

std::optional<Feed> readFeed(std::string_view body) {
  auto parsed = stores::parseJson(body, {.maxDepth = 8});
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto version = parsed->find("version");
  const auto url = parsed->find("url");
  if (version == parsed->end() || !version->is_string() || url == parsed->end() || !url->is_string()) {
    return std::nullopt;
  }
  Feed feed;
  feed.version = text::firstCodePoints(version->get<std::string>(), kVersionChars);
  feed.url = url->get<std::string>();
  // A version without a single digit says nothing about which is newer.
  if (!hasDigit(feed.version)) return std::nullopt;
  if (!text::startsWith(feed.url, "https://") || feed.url.size() >= kMaxUrlChars || !plainAddress(feed.url)) {
    return std::nullopt;
  }
  return feed;
}

nlohmann::json Result::toJson() const {
  nlohmann::json j = {{"state", stateName(state)}};
  if (state == State::Newer || state == State::Current) j["version"] = version;
  if (state == State::Newer) j["url"] = url;
  return j;
}

std::string feedAddress(const settings::Record& settings) {
  return std::string(text::trim(settings::readText(settings, "updateUrl")));
}

bool usableFeedAddress(std::string_view address) { return net::usableAddress(address); }

Result check(std::string_view address, std::string_view ownVersion, const Fetch& fetch, const std::atomic<bool>* cancel) {
  Result r;
  if (!usableFeedAddress(address)) {
    r.state = State::NoFeed;
    return r;
  }
  const std::string target(address);
  const auto body = fetch ? fetch(target, cancel) : fetchFeed(target, cancel);
  const auto feed = body ? readFeed(*body) : std::nullopt;
  if (!feed) {
    r.state = State::Failed;
    return r;
  }
  if (parseVersion(feed->version) > parseVersion(ownVersion)) {
    r.state = State::Newer;
    r.version = feed->version;
    r.url = feed->url;
  } else {
    r.state = State::Current;
    r.version = std::string(ownVersion);
  }
  return r;
}

std::optional<std::string> fetchFeed(const std::string& address, const std::atomic<bool>* cancel) {
  std::string body;
  bool tooLong = false;
  net::GetOptions options;
  options.timeoutMs = kFeedTimeoutMs;
  options.connectTimeoutMs = kFeedTimeoutMs;
  options.cancel = cancel;
  options.onData = [&](std::string_view data) {
    if (body.size() + data.size() > kMaxFeedBytes) {
      tooLong = true;
      return false;
    }
    body.append(data);
    return true;
  };
  const net::GetResult result = net::get(address, options);
  if (!result.ok || tooLong || result.status != 200) return std::nullopt;
  return body;
}

}  // namespace mirevo::update
