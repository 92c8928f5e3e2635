#include "host/questions.h"

#include <filesystem>
#include <system_error>

#include "core/downloads/file_names.h"
#include "core/filter/host_names.h"
#include "core/origin/internal_origin.h"
#include "core/perms/permission_decision.h"
#include "core/perms/site_answers.h"
#include "core/settings/settings_reads.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {

constexpr double kProgressPushMs = 250;
// The list the chrome shows keeps the newest downloads of the run.
constexpr std::size_t kDownloadsKept = 50;

std::string toastScript(const std::string& text) {
  return "window.VXShell && VXShell.toast && VXShell.toast(" + nlohmann::json(text).dump() + ")";
}

// The number after the first character of a question id; 0 when it is not a decimal number.
std::uint64_t questionNumber(const std::string& id) {
  if (id.size() < 2 || id.size() > 21) return 0;
  std::uint64_t n = 0;
  for (std::size_t i = 1; i < id.size(); ++i) {
    const char c = id[i];
    if (c < '0' || c > '9') return 0;
    const std::uint64_t next = n * 10 + std::uint64_t(c - '0');
    if (next < n) return 0;
    n = next;
  }
  return n;
}

}  // namespace

Questions::Questions(platform::Platform& platform, const url::Parser& parser, Wiring wiring)
    : platform_(platform), parser_(parser), w_(std::move(wiring)) {}

// Every held permission question, queued or about to be, and every download waiting for one.
std::size_t Questions::waitingCount() const {
  std::size_t n = held_.size();
  for (const auto& d : downloads_) n += d.state == "asking" ? 1 : 0;
  return n;
}

// --- Permissions -----------------------------------------------------------------------------

platform::PermissionVerdict Questions::onPermission(TabId, const platform::PermissionRequest& request) {
  using platform::PermissionVerdict;
  if (request.names.empty()) return PermissionVerdict::Default;
  const std::string host = hostOf(parser_, request.url);
  const std::string normal = filter::normaliseHost(host);
  const bool internal = origin::isInternal(request.url);
  const auto& settings = w_.filter();

  std::vector<std::string> toAsk;
  bool allAllowed = true, anyDefault = false;
  for (const auto& name : request.names) {
    switch (perms::decide(name, normal, internal, settings)) {
      case perms::Decision::Deny: return PermissionVerdict::Deny;
      case perms::Decision::Allow: break;
      case perms::Decision::PlatformDefault: anyDefault = true; allAllowed = false; break;
      case perms::Decision::Ask: toAsk.push_back(name); allAllowed = false; break;
    }
  }
  if (allAllowed) return PermissionVerdict::Allow;
  if (toAsk.empty()) return anyDefault && request.names.size() == 1 ? PermissionVerdict::Default
                                                                     : PermissionVerdict::Allow;
  if (waitingCount() + toAsk.size() > kMaxWaiting) return PermissionVerdict::Deny;

  pending_[request.id] = PendingRequest{toAsk.size(), false};
  for (const auto& kind : toAsk) {
    const std::uint64_t number = ++permCounter_;
    held_[number] = HeldPermission{request.id, host, kind};
    w_.post(ev::PermAsk{number, host, kind});
  }
  return PermissionVerdict::Hold;
}

void Questions::ask(const ev::PermAsk& e) {
  if (!held_.count(e.id)) return;
  for (const auto& q : queue_) {
    if (q["type"] == "perm" && q["host"] == e.host && q["kind"] == e.kind) {
      resolveHeld(e.id, false);
      return;
    }
  }
  queue_.push_back(nlohmann::json{{"id", "p" + std::to_string(e.id)}, {"type", "perm"}, {"host", e.host}, {"kind", e.kind}});
  showHead();
}

void Questions::resolveHeld(std::uint64_t number, bool allow) {
  auto it = held_.find(number);
  if (it == held_.end()) return;
  const platform::PermissionId request = it->second.request;
  held_.erase(it);
  auto p = pending_.find(request);
  if (p == pending_.end()) return;
  PendingRequest& pending = p->second;
  if (pending.left > 0) --pending.left;
  if (!pending.decided && (!allow || pending.left == 0)) {
    pending.decided = true;
    platform_.resolvePermission(request, allow);
  }
  if (pending.left == 0) pending_.erase(p);
}

void Questions::rememberAnswer(const std::string& host, const std::string& kind, bool allow) {
  const auto lines = settings::readTextList(w_.settings(), "sitePerms");
  w_.applySettings(nlohmann::json{{"sitePerms", perms::rememberAnswer(lines, host, kind, allow)}});
}

// --- Downloads -------------------------------------------------------------------------------

Questions::Download* Questions::download(platform::DownloadId id) {
  for (auto& d : downloads_) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

void Questions::onDownloadWaiting(const platform::DownloadRequest& request) {
  const TabId tab = request.view ? w_.tabOfView(request.view) : 0;
  // Only pages in tabs download; the browser's own views never save files.
  if (!tab) {
    platform_.resolveDownload(request.id, std::nullopt);
    return;
  }
  if (downloads_.size() >= kDownloadsKept) {
    for (auto it = downloads_.begin(); it != downloads_.end(); ++it) {
      if (it->state != "asking" && it->state != "running") {
        downloads_.erase(it);
        break;
      }
    }
  }
  Download d;
  d.id = request.id;
  d.tab = tab;
  d.url = request.url;
  d.name = downloads::safeFileName(request.suggestedName);
  if (w_.filter().guardDownloads && downloads::isRisky(d.name)) {
    // One question per address and tab: a page starting the same download again and again
    // gets one question, and no page can fill the bar.
    bool repeated = false;
    for (const auto& other : downloads_) {
      if (other.state == "asking" && other.tab == tab && other.url == request.url) repeated = true;
    }
    if (repeated || waitingCount() >= kMaxWaiting) {
      platform_.resolveDownload(request.id, std::nullopt);
      return;
    }
    d.state = "asking";
    downloads_.push_back(d);
    w_.post(ev::DownloadAsk{tab, request.url, downloads::questionName(d.name)});
    return;
  }
  downloads_.push_back(d);
  startDownload(downloads_.back());
}

void Questions::ask(const ev::DownloadAsk& e) {
  // Questions join the queue in the order their downloads were held.
  for (auto& d : downloads_) {
    if (d.state != "asking" || d.question || d.tab != e.tab || d.url != e.url) continue;
    d.question = ++downloadCounter_;
    queue_.push_back(nlohmann::json{{"id", "d" + std::to_string(d.question)},
                                    {"type", "download"},
                                    {"host", hostOf(parser_, e.url)},
                                    {"name", e.name}});
    showHead();
    return;
  }
}

void Questions::startDownload(Download& d) {
  namespace fs = std::filesystem;
  const fs::path folder = platform_.downloadFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    platform_.resolveDownload(d.id, std::nullopt);
    failDownload(d, "the folder " + folder.string() + " cannot be made (" + (ec ? ec.message() : "not a folder") + ")");
    return;
  }
  const std::string name = downloads::freeName(d.name, [&](const std::string& candidate) {
    std::error_code e;
    return fs::exists(folder / candidate, e) || e;
  });
  d.name = name;
  d.path = (folder / name).string();
  d.state = "running";
  platform_.resolveDownload(d.id, d.path);
  w_.runInChrome(toastScript("Downloading " + downloads::questionName(name)));
  downloadsChanged_ = true;
  pushDownloads(true);
}

void Questions::failDownload(Download& d, const std::string& error) {
  d.state = "failed";
  d.error = error;
  w_.raise({"warning", "Download failed",
            "**" + downloads::questionName(d.name) + "** was not saved: " + error + ".",
            "download:" + std::to_string(d.id), "", 0});
  downloadsChanged_ = true;
  pushDownloads(true);
}

void Questions::onDownloadProgress(platform::DownloadId id, std::uint64_t received, std::uint64_t total) {
  Download* d = download(id);
  if (!d || d->state != "running") return;
  d->received = received;
  d->total = total;
  downloadsChanged_ = true;
  pushDownloads(false);
}

void Questions::onDownloadEnded(platform::DownloadId id, bool cancelled, const std::string& error) {
  Download* d = download(id);
  if (!d || (d->state != "running" && d->state != "asking")) return;
  // A download that ended while its question waited (the site gave up) takes its question along.
  if (d->state == "asking" && d->question) {
    const std::string qid = "d" + std::to_string(d->question);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if ((*it)["id"] == qid) {
        queue_.erase(it);
        showHead();
        break;
      }
    }
  }
  if (cancelled) {
    d->state = "cancelled";
  } else if (!error.empty()) {
    failDownload(*d, error);
    return;
  } else {
    d->state = "done";
    if (d->total < d->received) d->total = d->received;
    w_.runInChrome(toastScript("Downloaded " + downloads::questionName(d->name)));
  }
  downloadsChanged_ = true;
  pushDownloads(true);
}

nlohmann::json Questions::downloadList() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& d : downloads_) {
    list.push_back({{"id", d.id}, {"name", d.name}, {"url", d.url}, {"path", d.path}, {"state", d.state},
                    {"error", d.error}, {"received", d.received}, {"total", d.total}});
  }
  return list;
}

void Questions::pushDownloads(bool force) {
  if (!downloadsChanged_) return;
  const double t = w_.clock();
  if (!force && t - lastDownloadPush_ < kProgressPushMs) return;
  lastDownloadPush_ = t;
  downloadsChanged_ = false;
  w_.runInChrome("window.VXShell && VXShell.downloads && VXShell.downloads(" + downloadList().dump() + ", false)");
}

void Questions::openDownloads() {
  w_.runInChrome("window.VXShell && VXShell.downloads && VXShell.downloads(" + downloadList().dump() + ", true)");
}

// --- The bar -----------------------------------------------------------------------------------

void Questions::showHead() {
  if (queue_.empty()) {
    w_.runInChrome("window.VXShell && VXShell.infobar && VXShell.infobar(null)");
    w_.barGone();
    return;
  }
  w_.runInChrome("window.VXShell && VXShell.infobar && VXShell.infobar(" + queue_.front().dump() + ")");
}

void Questions::answer(const std::string& id, bool yes) {
  auto it = queue_.begin();
  while (it != queue_.end() && (*it)["id"] != id) ++it;
  if (it == queue_.end()) {
    showHead();
    return;
  }
  const nlohmann::json q = std::move(*it);
  queue_.erase(it);
  const std::uint64_t n = questionNumber(id);
  if (id[0] == 'p') {
    resolveHeld(n, yes);
    const std::string host = q["host"].get<std::string>();
    if (!host.empty()) rememberAnswer(host, q["kind"].get<std::string>(), yes);
    if (!yes) w_.count("permsBlocked");
  } else {
    for (auto& d : downloads_) {
      if (d.question != n || d.state != "asking") continue;
      if (yes) {
        startDownload(d);
      } else {
        d.state = "cancelled";
        platform_.resolveDownload(d.id, std::nullopt);
        downloadsChanged_ = true;
        pushDownloads(true);
      }
      break;
    }
    if (!yes) w_.count("downloadsStopped");
  }
  showHead();
}

}  // namespace mirevo::host
