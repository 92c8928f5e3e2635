#include "host/load_failures.h"

#include <array>

#include "core/assets/asset_tree.h"
#include "core/url/form.h"
#include "host/pages.h"

namespace mirevo::host {

namespace {

constexpr std::string_view kFailurePage = "mirevo://localhost/pages/neterror.html";

// Shown when the page's own file is missing from the build: plain words, nothing to run.
constexpr std::string_view kBarePage =
    "<!doctype html><meta charset=utf-8><title>Could not open the page</title>"
    "<p>Could not open the page. Check the connection and try again.</p>";

}  // namespace

const char* LoadFailures::errorName(platform::LoadError error) {
  switch (error) {
    case platform::LoadError::Offline: return "offline";
    case platform::LoadError::NameNotFound: return "name";
    case platform::LoadError::Refused: return "refused";
    case platform::LoadError::TimedOut: return "timeout";
    case platform::LoadError::Certificate: return "certificate";
    case platform::LoadError::Failed: break;
  }
  return "failed";
}

std::string LoadFailures::pageAddress(const std::string& url, platform::LoadError error) {
  return std::string(kFailurePage) + "?k=" + errorName(error) + "&u=" + url::formEncode(url);
}

bool LoadFailures::pageMayCall(std::string_view cmd) {
  static constexpr std::array<std::string_view, 3> kCalls = {"getSettings", "retryLoad", "trustCertificate"};
  for (auto c : kCalls) {
    if (c == cmd) return true;
  }
  return false;
}

void LoadFailures::show(const Tab& tab, const std::string& url, platform::LoadError error) {
  shown_[tab.id] = Entry{Shown{url, error}, true};
  std::string html = assets::text("pages/neterror.html");
  if (html.empty()) html = kBarePage;
  platform_.showFailurePage(tab.view, html, url, pageAddress(url, error));
}

void LoadFailures::loadStarted(TabId tab, const std::string& url) {
  auto it = shown_.find(tab);
  if (it == shown_.end()) return;
  if (it->second.pageLoading && url == it->second.shown.url) {
    it->second.pageLoading = false;
    return;
  }
  shown_.erase(it);
}

const LoadFailures::Shown* LoadFailures::shownFor(TabId tab) const {
  auto it = shown_.find(tab);
  return it == shown_.end() ? nullptr : &it->second.shown;
}

}  // namespace mirevo::host
