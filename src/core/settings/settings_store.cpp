#include "core/settings/settings_store.h"

#include <algorithm>

#include "core/fs/files.h"
#include "core/settings/settings_defaults.h"
#include "core/stores/json_text.h"

namespace mirevo::settings {
namespace {

struct MigratedSwitches {
  bool faces, body, men, all, parts;
};

// Files from before the separate picture switches name a preset in `mode` instead.
MigratedSwitches switchesForMode(const Record& record) {
  const std::string mode = readText(record, "mode");
  if (mode == "max") return {true, true, true, true, true};
  if (mode == "strict") return {true, true, true, false, true};
  if (mode == "balanced") return {false, false, false, false, false};
  return {true, readText(record, "pordaCover") != "face", false, false, true};
}

}  // namespace

Record recordFromText(const std::optional<std::string>& fileText) {
  Record record = defaults();
  std::optional<nlohmann::json> file;
  if (fileText) file = stores::parseJson(*fileText);
  if (file && file->is_object()) {
    for (auto it = file->begin(); it != file->end(); ++it) {
      auto slot = record.find(it.key());
      if (slot != record.end()) *slot = std::move(it.value());
    }
    if (!file->contains("hideWomenFaces")) {
      const MigratedSwitches m = switchesForMode(record);
      record["hideWomenFaces"] = m.faces;
      record["hideWomenBody"] = m.body;
      record["hideMen"] = m.men;
      record["hideAll"] = m.all;
      record["hideParts"] = m.parts;
    }
  }
  record.erase("showDock");
  const std::string theme = readText(record, "theme");
  if (theme != "light" && theme != "dark") record["theme"] = "dark";
  return record;
}

std::string recordToText(const Record& record) { return stores::dumpPretty(record); }

SettingsStore SettingsStore::load(const std::filesystem::path& dataDir) {
  return SettingsStore(dataDir, recordFromText(fs::readFile(dataDir / kSettingsFile)));
}

SettingsStore::SettingsStore(std::filesystem::path dataDir, Record record)
    : file_(std::move(dataDir) / kSettingsFile), record_(std::move(record)) {}

std::vector<std::string> SettingsStore::merge(const nlohmann::json& patch) {
  std::vector<std::string> changed;
  if (!patch.is_object()) return changed;
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    auto slot = record_.find(it.key());
    if (slot == record_.end() || stores::strictEqual(*slot, it.value())) continue;
    // Writing the record recurses once per level; no setting nests more than a few levels.
    if (stores::nestedDeeperThan(it.value(), stores::kMaxJsonDepth)) continue;
    *slot = it.value();
    changed.push_back(it.key());
  }
  if (!changed.empty()) lastWriteOk_ = fs::safeWrite(file_, recordToText(record_));
  return changed;
}

PatchOutcome SettingsStore::applyPatch(const nlohmann::json& patch, double now, alerts::AlertSink& sink) {
  const bool wasEnabled = readSwitch(record_, "enabled");
  const double oldPaused = readNumber(record_, "pausedUntil");
  PatchOutcome out;
  out.changed = merge(patch);
  if (out.changed.empty()) return out;
  out.saved = lastWriteOk_;
  auto changedKey = [&](std::string_view key) {
    return std::find(out.changed.begin(), out.changed.end(), key) != out.changed.end();
  };
  out.detectorsChanged = std::any_of(kDetectorKeys.begin(), kDetectorKeys.end(), changedKey);
  out.savePasswordsChanged = changedKey("savePasswords");
  if (auto notice = protectionNotice(wasEnabled, oldPaused, readSwitch(record_, "enabled"),
                                     readNumber(record_, "pausedUntil"), now)) {
    sink.raise(*notice);
  }
  return out;
}

std::optional<alerts::Alert> protectionNotice(bool wasEnabled, double oldPausedUntil, bool isEnabled,
                                              double newPausedUntil, double now) {
  if (!wasEnabled && isEnabled) {
    return alerts::Alert{"success", "Protected",
                         "Ilvo is **guarding** again. Images are checked privately on this device.", "prot", "", 0};
  }
  if (wasEnabled && !isEnabled) {
    return alerts::Alert{"warning", "Protection off",
                         "The image filter is **off**. Harmful websites **stay blocked**. Turn it back on anytime "
                         "from the shield.",
                         "prot", "shield", 0};
  }
  if (!isEnabled) return std::nullopt;
  const bool wasPaused = oldPausedUntil > now;
  const bool isPaused = newPausedUntil > now;
  if (wasPaused && !isPaused) {
    return alerts::Alert{"success", "Resumed", "Protection is **back on**. Lower your gaze, guard your heart.", "prot",
                         "", 0};
  }
  if (!wasPaused && isPaused) {
    return alerts::Alert{"caution", "Paused",
                         "The image filter is paused until **{time}**. Harmful websites **stay blocked**.", "prot",
                         "shield", newPausedUntil};
  }
  return std::nullopt;
}

}  // namespace mirevo::settings
