#include "core/models/detector_files.h"

#include <cmath>
#include <system_error>

#include "core/net/http_get.h"
#include "core/text/utf8.h"

namespace mirevo::models {

std::filesystem::path detectorFolder(const std::filesystem::path& dataDir) { return dataDir / "models" / "nudenet"; }

bool detectorPresent(const std::filesystem::path& dataDir) {
  std::error_code ec;
  return std::filesystem::exists(detectorFolder(dataDir) / kCompleteMarker, ec);
}

std::string detectorBase(const settings::Record& settings) {
  std::string base(text::trim(settings::readText(settings, kDetectorUrlKey)));
  if (base.empty() || !net::usableAddress(base) || base.find_first_of("?#") != std::string::npos) {
    base = std::string(kDefaultDetectorUrl);
  }
  if (base.back() != '/') base += '/';
  return base;
}

nlohmann::json downloadingRecord(std::uint64_t bytes) {
  return {{"state", "downloading"}, {"mb", std::llround(double(bytes) / double(1u << 20))}};
}

nlohmann::json errorRecord(std::string_view error) {
  // The text reaches the chrome and the settings page; a real one is a line.
  return {{"state", "error"}, {"error", text::firstCodePoints(error, 300)}};
}

nlohmann::json readyRecord() { return {{"state", "ready"}}; }

}  // namespace mirevo::models
