// settings.json as it may be found on disk (cut short, edited by hand, damaged), and the
// settings patches that the chrome and the settings page send.
#include "core/alerts/alert.h"
#include "core/settings/settings_defaults.h"
#include "core/settings/settings_store.h"
#include "core/stores/json_text.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::asText(data, size));
  // Whatever the file holds, the record reads back from its own text unchanged.
  const settings::Record record = settings::recordFromText(text);
  const std::string saved = settings::recordToText(record);
  FUZZ_CHECK(stores::strictEqual(settings::recordFromText(saved), record), "%s", saved.c_str());
  FUZZ_CHECK(settings::recordToText(settings::recordFromText(saved)) == saved, "%s", saved.c_str());

  // The same bytes as a patch of the defaults: only known keys change, and the file written
  // for the change is the record in memory.
  const auto patch = stores::parseJson(text);
  if (!patch) return 0;
  settings::SettingsStore store(fuzz::scratchFolder(), settings::defaults());
  alerts::AlertLog alerts;
  const settings::PatchOutcome outcome = store.applyPatch(*patch, 1.7e12, alerts);
  static const settings::Record kDefaults = settings::defaults();
  for (const auto& key : outcome.changed) FUZZ_CHECK(kDefaults.contains(key), "%s", key.c_str());
  if (outcome.saved) {
    const auto file = fuzz::readBytes(fuzz::scratchFolder() / settings::kSettingsFile);
    FUZZ_CHECK(file == settings::recordToText(store.record()), "%s", text.c_str());
  }
  return 0;
}
