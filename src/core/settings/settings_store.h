#pragma once
// The settings record in memory and in `settings.json` (pretty-printed, two-space indent,
// keys in byte order). It is changed only by patches; the file is written only after an
// effective change. Main thread only.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/alert.h"
#include "core/settings/settings_reads.h"

namespace mirevo::settings {

inline constexpr std::string_view kSettingsFile = "settings.json";

// Builds the record from the text of `settings.json` (nothing when the file is missing or
// unreadable): the defaults, overlaid with every member of the file whose key is known
// (whatever its type; unknown keys are dropped), then the migration of files written before
// the separate picture switches, the removal of the retired `showDock`, and the repair of a
// `theme` that is neither "light" nor "dark". Text that is not a JSON object gives the
// defaults alone. Never fails.
Record recordFromText(const std::optional<std::string>& fileText);

// The text written to `settings.json` for `record`.
std::string recordToText(const Record& record);

// What the host must do after a patch; the store has already saved the record and raised
// the protection notification.
struct PatchOutcome {
  std::vector<std::string> changed;   // keys whose value changed, in key order; empty = nothing to do
  bool detectorsChanged = false;      // tell the AI worker which detectors are needed now
  bool savePasswordsChanged = false;  // re-apply password saving to every tab web view
  bool saved = false;                 // the file was written (a failed write is retried at the next change)
};

class SettingsStore {
 public:
  // Reads `settings.json` from `dataDir` (see recordFromText). Writes nothing: a bad file is
  // left in place and replaced at the next effective change.
  static SettingsStore load(const std::filesystem::path& dataDir);

  // A store holding `record` as it is (for tests and tools); saves go to `dataDir`.
  SettingsStore(std::filesystem::path dataDir, Record record);

  const Record& record() const { return record_; }

  // Stores every member of `patch` whose key is in the record and whose value is not
  // strictly JSON-equal to the stored one (an integer and a float never match), then writes
  // the file once when anything changed. Returns the changed keys in key order; a patch that
  // is not an object changes nothing, and a value nested more than 256 levels deep is
  // skipped. A failed write keeps the changes in memory.
  std::vector<std::string> merge(const nlohmann::json& patch);

  // The settings patch operation: merge, then at most one protection notification through
  // `sink` (key "prot") comparing the old and new `enabled` and `pausedUntil` at `now` (ms
  // since 1970), and the facts the host acts on. Nothing is raised when nothing changed.
  PatchOutcome applyPatch(const nlohmann::json& patch, double now, alerts::AlertSink& sink);

  // Whether the last write of `settings.json` succeeded (true before any write).
  bool lastWriteOk() const { return lastWriteOk_; }

 private:
  std::filesystem::path file_;
  Record record_;
  bool lastWriteOk_ = true;
};

// The notification a protection change calls for, if any: the master switch turned on or
// off, or (with the switch on throughout) a pause that ended or began at `now`.
std::optional<alerts::Alert> protectionNotice(bool wasEnabled, double oldPausedUntil, bool isEnabled,
                                              double newPausedUntil, double now);

}  // namespace mirevo::settings
