#pragma once
// The optional precise body-part detector (NudeNet, TensorFlow.js form) as it lies in the data
// folder: `models/nudenet/` holds the published files, each written as `<name>.part` while it
// arrives and renamed when whole, and `.complete` (containing "ok") once all are in place.
// The detector counts as present exactly when `.complete` exists.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/settings/settings_reads.h"

namespace mirevo::models {

// In download order.
inline constexpr std::array<std::string_view, 6> kDetectorFiles = {
    "model.json",           "group1-shard1of5.bin", "group1-shard2of5.bin",
    "group1-shard3of5.bin", "group1-shard4of5.bin", "group1-shard5of5.bin"};

inline constexpr std::string_view kPartSuffix = ".part";
inline constexpr std::string_view kCompleteMarker = ".complete";

// The setting that holds the address the files are fetched from (each file's address is this
// base followed by the file's name), and its default: the published `default-f16` variant.
inline constexpr std::string_view kDetectorUrlKey = "detectorUrl";
inline constexpr std::string_view kDefaultDetectorUrl =
    "https://raw.githubusercontent.com/vladmandic/nudenet/main/models/default-f16/";

// `<data folder>/models/nudenet`.
std::filesystem::path detectorFolder(const std::filesystem::path& dataDir);

bool detectorPresent(const std::filesystem::path& dataDir);

// The base address from the settings, ending with "/": the setting when it is a usable
// address (https, or http to this machine), else the published one.
std::string detectorBase(const settings::Record& settings);

// The progress records passed to the chrome and the pages.
nlohmann::json downloadingRecord(std::uint64_t bytes);  // {state: downloading, mb}
nlohmann::json errorRecord(std::string_view error);     // {state: error, error}
nlohmann::json readyRecord();                           // {state: ready}

}  // namespace mirevo::models
