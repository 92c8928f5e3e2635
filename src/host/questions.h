#pragma once
// Permission and download questions: the page requests that wait for the user's answer in
// the chrome's information bar, and the downloads the browser writes.
//
// A permission request that must be asked is held open by the platform; each capability it
// asks for becomes one question, numbered from 1 upwards for the whole run. Risky downloads
// (see downloads::isRisky) wait at their destination until the user keeps or refuses them;
// other downloads start at once. One queue serves the whole process; its head is shown in the
// chrome of the window that is current when the queue changes. The answers to permission
// questions are remembered in the setting `sitePerms`.
//
// Main thread only. Engine callbacks decide at once what they can and post PermAsk and
// DownloadAsk for the rest, so questions join the queue in the event loop's order.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/alert.h"
#include "core/filter/filter_state.h"
#include "core/settings/settings_store.h"
#include "core/url/url.h"
#include "host/events.h"
#include "platform/platform.h"

namespace mirevo::host {

class Questions final : public platform::DownloadObserver {
 public:
  struct Wiring {
    std::function<double()> clock;
    std::function<const filter::FilterSettings&()> filter;
    std::function<const settings::Record&()> settings;
    std::function<void(const nlohmann::json& patch)> applySettings;
    std::function<bool(UserEvent)> post;
    std::function<TabId(platform::ViewId)> tabOfView;
    // Runs a script in the chrome of the current window.
    std::function<void(const std::string& script)> runInChrome;
    // The queue became empty: the information bar takes no room any more.
    std::function<void()> barGone;
    std::function<void(std::string_view counter)> count;
    std::function<void(alerts::Alert)> raise;
  };

  // At most this many questions wait at once; a page asking for more is refused at once, so
  // that a page asking in a loop cannot bury the bar under its questions.
  static constexpr std::size_t kMaxWaiting = 12;

  Questions(platform::Platform& platform, const url::Parser& parser, Wiring wiring);

  // --- Permissions ---
  // The permission hook of a tab's page: allow, deny, leave to the engine, or hold the request
  // and post one PermAsk per capability to ask.
  platform::PermissionVerdict onPermission(TabId tab, const platform::PermissionRequest& request);
  void ask(const ev::PermAsk& e);

  // --- Downloads ---
  void onDownloadWaiting(const platform::DownloadRequest& request) override;
  void onDownloadProgress(platform::DownloadId id, std::uint64_t received, std::uint64_t total) override;
  void onDownloadEnded(platform::DownloadId id, bool cancelled, const std::string& error) override;
  void ask(const ev::DownloadAsk& e);

  // --- The bar ---
  // The answer to question `id` ("p…" or "d…"); an unknown id only shows the head again.
  void answer(const std::string& id, bool yes);
  // Sends the head of the queue (or null) to the chrome of the current window.
  void showHead();
  bool waiting() const { return !queue_.empty(); }
  const std::deque<nlohmann::json>& queue() const { return queue_; }

  // The downloads of this run, oldest first, as the chrome lists them.
  nlohmann::json downloadList() const;
  // Pushes the list to the chrome when it changed (progress at most every 250 ms).
  void pushDownloads(bool force);
  // Opens the chrome's downloads list in the current window.
  void openDownloads();

 private:
  struct HeldPermission {
    platform::PermissionId request = 0;
    std::string host;
    std::string kind;
  };
  // A platform request asked as several questions is allowed once every one is allowed.
  struct PendingRequest {
    std::size_t left = 0;
    bool decided = false;
  };
  struct Download {
    platform::DownloadId id = 0;
    TabId tab = 0;
    std::string url;
    std::string name;   // the file name in the download folder
    std::string path;   // where it is written, once started
    std::string state;  // "asking", "running", "done", "failed", "cancelled"
    std::string error;
    std::uint64_t received = 0, total = 0;
    std::uint64_t question = 0;  // its question number once queued, 0 before
  };

  void resolveHeld(std::uint64_t number, bool allow);
  void rememberAnswer(const std::string& host, const std::string& kind, bool allow);
  Download* download(platform::DownloadId id);
  void startDownload(Download& d);
  void failDownload(Download& d, const std::string& error);
  std::size_t waitingCount() const;

  platform::Platform& platform_;
  const url::Parser& parser_;
  Wiring w_;
  std::deque<nlohmann::json> queue_;
  std::map<std::uint64_t, HeldPermission> held_;
  std::map<platform::PermissionId, PendingRequest> pending_;
  std::uint64_t permCounter_ = 0;
  std::vector<Download> downloads_;
  std::uint64_t downloadCounter_ = 0;
  double lastDownloadPush_ = 0;
  bool downloadsChanged_ = false;
};

}  // namespace mirevo::host
