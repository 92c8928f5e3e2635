// One pass of the event loop for a user event: trace, route, handle, push.
#include <algorithm>
#include <cstdlib>

#include "core/fs/files.h"
#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/stores/web_url.h"
#include "core/text/utf8.h"
#include "core/adblock/ad_check.h"
#include "core/filter/blocked.h"
#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/filter/title_notes.h"
#include "host/browser.h"
#include "host/message_json.h"
#include "host/pages.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {

constexpr std::size_t kTraceMax = 400;

}  // namespace

void Browser::trace(const UserEvent& event) {
  // Read on every event, so tracing can be switched on and off while the browser runs.
  if (!std::getenv("VX_TRACE")) return;
  const std::string text = describe(event);
  std::string line = "[vx] ";
  line += text::firstCodePoints(text, kTraceMax);
  line += '\n';
  fs::appendFile(options_.dataDir / "trace.log", line);
}

void Browser::handle(const UserEvent& event) {
  if (ended_ || !current_) return;
  if (!std::holds_alternative<ev::Tick>(event)) trace(event);
  if (auto tab = tabOf(event)) {
    if (Window* w = windowOfTab(*tab)) makeCurrent(w->id);
  } else if (auto* shell = std::get_if<ev::ShellIpc>(&event)) {
    // A message from a window that has closed meanwhile is dropped.
    if (!makeCurrent(shell->window)) return;
  }
  dispatchEvent(event);
  finishPass();
}

void Browser::dispatchEvent(const UserEvent& event) {
  std::visit([this](const auto& e) { on(e); }, event);
}

void Browser::on(const ev::ShellIpc& e) {
  auto msg = parseMessage(e.text);
  if (!msg || !msg->is_object()) return;
  auto it = msg->find("cmd");
  const std::string name = it != msg->end() && it->is_string() ? it->get<std::string>() : std::string();
  execute(name, *msg);
}

void Browser::on(const ev::Title& e) {
  Window& w = cur();
  Tab* t = w.tab(e.tab);
  if (!t) return;
  t->title = e.title;
  if (!t->isPrivate) stores::titleChanged(*history_, *bookmarks_, t->url, e.title);
  if (auto note = filter::titleNoteAlert(settings::readSwitch(settings_->record(), "ribaWarnings"), t->url, e.title,
                                         parser_))
    raise(std::move(*note));
  if (w.active == t->id) updateTitle(w);
  // The header of docked developer tools names the tab.
  if (w.active == t->id && w.dock.count(t->id)) layout(w);
  w.dirty = true;
}

void Browser::on(const ev::PageLoad& e) {
  Window& w = cur();
  Tab* t = w.tab(e.tab);
  if (!t) return;
  t->loading = e.started;
  if (!e.url.empty()) setTabUrl(*t, e.url);
  if (e.started) {
    failures_->loadStarted(t->id, e.url);
    t->hidden = 0;
    t->ads = 0;
    t->revealed = false;
    t->reportedHidden = 0;
  } else {
    t->loaded = true;
    // A failure page is no visit to the site it stands for.
    const bool failed = failures_->shownFor(t->id) != nullptr;
    if (!failed && !t->isPrivate && stores::isWebUrl(t->url)) history_->recordVisit(t->url, t->title, now());
  }
  w.dirty = true;
  if (!e.started) {
    checkFirstPageShown();
    // The start-up page is in: the picture models may warm up now without slowing it.
    ai_->releaseWarmUp();
  }
}

void Browser::on(const ev::Blocked& e) {
  Window& w = cur();
  const std::string page = blockedPage(e.url, e.category);
  if (Tab* t = w.tab(e.tab)) platform_.loadUrl(t->view, page);
  w.dirty = true;
}

std::string Browser::blockedPage(const std::string& url, std::string_view category) {
  const auto effects = filter::blockedEffects(url, category, parser_);
  for (const auto& counter : effects.counters) count(counter);
  if (effects.alert) raise(*effects.alert);
  markDirty();
  return effects.pageAddress;
}

void Browser::on(const ev::NewWindow& e) {
  const Tab* opener = cur().tab(e.tab);
  if (!opener || e.url.empty()) return;
  auto target = parser_.parse(e.url);
  // An ad pop-up opens nothing and is counted like any refused ad.
  if (target && adRules_ && adblock::isPopupAd(*adRules_, filter_.settings, opener->host, target->hostname)) {
    on(ev::AdBlocked{e.tab});
    return;
  }
  // A target the rule check refuses opens nothing at all (its own navigation would be
  // refused anyway).
  if (target && filter::ruleCheckUrl(filter_, *target)) return;
  openTab(e.url, true, opener->isPrivate);
}

void Browser::on(const ev::Fullscreen& e) {
  Window& w = cur();
  if (w.active != e.tab || !w.tab(e.tab)) return;
  w.pageFullscreen = e.on;
  if (e.on) platform_.setFullscreen(w.id, true);
  else if (!w.windowFullscreen) platform_.setFullscreen(w.id, false);
  layout(w);
  w.dirty = true;
}

void Browser::on(const ev::NavStart& e) {
  Window& w = cur();
  Tab* t = w.tab(e.tab);
  if (!t) return;
  // Answers to the page that is being left go nowhere; the chrome hears of it at the next tick.
  forgetPictureChecks(e.tab, false);
  const std::string oldHost = t->host;
  if (!e.url.empty()) setTabUrl(*t, e.url);
  if (t->host != oldHost && !origin::isInternal(e.url)) {
    const bool muted =
        matchesDomainList(normaliseHost(t->host), settings::readTextList(settings_->record(), "mutedSites"));
    if (muted != t->muted) {
      t->muted = muted;
      applyMute(w, *t);
      w.dirty = true;
    }
  }
  if (t->dev != 0) {
    t->dev = 0;
    w.dirty = true;
  }
}

void Browser::on(const ev::FakeSite& e) {
  count(filter::kFakeStoppedCounter);
  if (Tab* t = cur().tab(e.tab)) loadInTab(*t, filter::fakeSitePageAddress(e.url, e.real));
  markDirty();
}

void Browser::on(const ev::Update& e) {
  raise({"info", "Update available", "Mirevo **" + e.version + "** is ready. Click to open the download page.",
         "update", "open:" + e.url, 0});
}

void Browser::on(const ev::Load& e) {
  if (Tab* t = cur().tab(e.tab)) loadInTab(*t, e.url);
}

void Browser::on(const ev::AdBlocked& e) {
  count("adsBlocked");
  if (Tab* t = cur().tab(e.tab)) ++t->ads;
  markDirty();
}

void Browser::on(const ev::FindResult& e) {
  runInChrome("VXShell.findResult && VXShell.findResult(" + (e.result.empty() ? std::string("null") : e.result) + ")");
}

void Browser::on(const ev::Stat& e) {
  if (!e.counter.empty()) count(e.counter);
}

// Events whose handling comes with later features. They are routed to their window already.
void Browser::on(const ev::DnsResult& e) { familyDns_->onResult(e); }

void Browser::on(const ev::DnsBlocked& e) {
  // Tabs already showing the host (opened while checking was paused) go to the blocked page.
  // The tabs that were on their way there are refused and reported by the web process.
  const std::vector<TabId> onTheirWay = familyDns_->takeLetThrough(e.host);
  for (const Window* w : windows()) {
    for (const Tab& t : w->tabs) {
      if (std::find(onTheirWay.begin(), onTheirWay.end(), t.id) != onTheirWay.end()) continue;
      if (!origin::isInternal(t.url) && filter::normaliseHost(t.host) == e.host) {
        post(ev::Blocked{t.id, "https://" + e.host + "/", "dns"});
      }
    }
  }
}
void Browser::on(const ev::PermAsk& e) { questions_->ask(e); }
void Browser::on(const ev::DownloadAsk& e) { questions_->ask(e); }
void Browser::on(const ev::NavFailed& e) {
  // A page switched to HTTPS that fails soon after asks about plain HTTP instead, unless the
  // failure is one plain HTTP would meet just the same: a name that does not exist or no
  // network at all is said as it is, never as a site without encryption.
  const bool plainCouldWork = e.error != platform::LoadError::NameNotFound && e.error != platform::LoadError::Offline;
  if (plainCouldWork && checkFailedUpgrade(e.tab, e.url)) return;
  if (const Tab* t = cur().tab(e.tab)) failures_->show(*t, e.url, e.error);
}
void Browser::on(const ev::DevtoolsFound& e) { dock_->docked(cur(), e.tab, e.hwnd); }

void Browser::count(std::string_view counter, std::uint64_t amount) {
  if (stats_) stats_->count(counter, amount, now());
}

void Browser::raise(alerts::Alert alert) { alerts().raise(alert); }

void Browser::checkFirstPageShown() {
  if (!firstPageShown_ || !current_) return;
  const Window* w = window(firstWindow_);
  if (!w || w->overlay || w->startupOverlay) return;
  const Tab* t = w->activeTab();
  if (!t || t->loading || !t->loaded) return;
  auto done = std::move(firstPageShown_);
  firstPageShown_ = nullptr;
  platform_.post(std::move(done));
}

}  // namespace mirevo::host
