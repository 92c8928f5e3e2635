#include "host/detector_download.h"

#include "core/models/detector_files.h"

namespace mirevo::host {

DetectorDownload::DetectorDownload(Wiring wiring)
    : dataDir_(std::move(wiring.dataDir)),
      clock_(std::move(wiring.clock)),
      post_(std::move(wiring.post)),
      fetch_(std::move(wiring.fetch)),
      readOnly_(wiring.readOnly) {}

DetectorDownload::~DetectorDownload() {
  cancel_->store(true);
  join();
}

void DetectorDownload::join() {
  if (worker_.joinable()) worker_.join();
}

bool DetectorDownload::present() const { return models::detectorPresent(dataDir_); }

bool DetectorDownload::start(const settings::Record& settings) {
  if (readOnly_ || downloading_ || !settings::readSwitch(settings, "preciseParts") || present()) return false;
  // The previous worker has posted its last event already (the flag is cleared by it).
  join();
  downloading_ = true;
  lastReport_ = -1e18;
  last_.reset();
  models::DownloadSpec spec;
  spec.dataDir = dataDir_;
  spec.base = models::detectorBase(settings);
  spec.fetch = fetch_;
  worker_ = std::thread([spec = std::move(spec), post = post_, cancel = cancel_]() mutable {
    spec.cancel = cancel.get();
    // A post that fails means the loop has ended; the download stops with it.
    spec.progress = [&post, &cancel](std::uint64_t bytes) {
      if (!post(ev::ModelProgress{bytes, {}})) cancel->store(true);
    };
    const auto error = models::downloadDetector(spec);
    if (cancel->load()) return;
    if (error) post(ev::ModelProgress{0, *error});
    else post(ev::ModelProgress{kModelDownloadComplete, {}});
  });
  return true;
}

DetectorDownload::Report DetectorDownload::onProgress(const ev::ModelProgress& progress) {
  Report r;
  if (!downloading_) return r;  // a report of a download that was already settled
  if (!progress.error.empty()) {
    downloading_ = false;
    r.record = models::errorRecord(progress.error);
    last_ = r.record;
    return r;
  }
  if (progress.done == kModelDownloadComplete) {
    downloading_ = false;
    r.record = models::readyRecord();
    r.finished = true;
    last_.reset();
    return r;
  }
  const double t = now();
  if (t - lastReport_ < kReportEveryMs) return r;
  lastReport_ = t;
  r.record = models::downloadingRecord(progress.done);
  last_ = r.record;
  return r;
}

}  // namespace mirevo::host
