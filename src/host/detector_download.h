#pragma once
// The download of the optional precise body-part detector, as the host runs it: started when
// the setting `preciseParts` is on and the detector is missing, on a thread of its own that
// reports through `ModelProgress` events, and turned into progress records for the chrome
// and the browser's own pages (at most four a second while bytes arrive).
//
// Only one download runs at a time: the downloading flag is read and written on the main
// thread only, and the worker thread touches nothing of the host.
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/models/detector_download.h"
#include "core/settings/settings_reads.h"
#include "host/events.h"

namespace mirevo::host {

// `ModelProgress.done` holds the bytes so far, or this value once every file is in place.
inline constexpr std::uint64_t kModelDownloadComplete = std::numeric_limits<std::uint64_t>::max();

class DetectorDownload {
 public:
  struct Wiring {
    std::filesystem::path dataDir;
    std::function<double()> clock;  // milliseconds since 1970-01-01 UTC
    std::function<bool(UserEvent)> post;
    models::Fetcher fetch;  // empty: the network (tests put a server of their own here)
    bool readOnly = false;  // never write the data folder: nothing is downloaded
  };

  // What the host passes on after a progress event.
  struct Report {
    std::optional<nlohmann::json> record;  // for the chrome and the pages; nothing: dropped
    bool finished = false;                 // the detector is now present
  };

  static constexpr double kReportEveryMs = 250;

  explicit DetectorDownload(Wiring wiring);
  // Stops a running download and waits for its thread.
  ~DetectorDownload();
  DetectorDownload(const DetectorDownload&) = delete;
  DetectorDownload& operator=(const DetectorDownload&) = delete;

  // The download starter (at start-up and after every applied settings change): starts the
  // worker when `preciseParts` is on, the detector is missing and no download runs. A failed
  // download is thus tried again the next time. Returns whether it started one.
  bool start(const settings::Record& settings);

  // The `ModelProgress` handler.
  Report onProgress(const ev::ModelProgress& progress);

  bool present() const;
  bool downloading() const { return downloading_; }
  // The reply of the page command `modelStatus`.
  nlohmann::json status() const { return {{"precise", present()}, {"downloading", downloading_}}; }
  // The last record passed on while a download runs or after it failed (a reloaded chrome
  // hears it again); nothing once the detector is ready.
  const std::optional<nlohmann::json>& lastRecord() const { return last_; }

 private:
  double now() const { return clock_(); }
  void join();

  std::filesystem::path dataDir_;
  std::function<double()> clock_;
  std::function<bool(UserEvent)> post_;
  models::Fetcher fetch_;
  bool readOnly_ = false;

  bool downloading_ = false;
  double lastReport_ = -1e18;
  std::optional<nlohmann::json> last_;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::thread worker_;
};

}  // namespace mirevo::host
