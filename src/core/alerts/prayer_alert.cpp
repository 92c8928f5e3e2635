#include "core/alerts/prayer_alert.h"

#include <cmath>

#include "core/settings/settings_reads.h"
#include "core/text/utf8.h"

namespace mirevo::alerts {

namespace {

constexpr std::size_t kMaxName = 12;
constexpr std::size_t kMaxKey = 60;
constexpr double kMaxMinutes = 120;

std::string text(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return {};
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string lettersOf(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (out.size() == kMaxName) break;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out.push_back(c);
  }
  return out;
}

int minutesOf(const nlohmann::json& args) {
  if (!args.is_object()) return 0;
  auto it = args.find("minutes");
  if (it == args.end() || !it->is_number()) return 0;
  const double m = it->get<double>();
  if (!std::isfinite(m) || m < 0 || m != std::floor(m)) return 0;
  return static_cast<int>(std::min(m, kMaxMinutes));
}

}  // namespace

std::optional<PrayerNotice> prayerNotice(const nlohmann::json& args, const nlohmann::json& settings) {
  const std::string name = lettersOf(text(args, "name"));
  const std::string key = text::firstCodePoints(text(args, "key"), kMaxKey);
  if (name.empty() || key.empty() || !settings::readSwitch(settings, "prayerAlerts")) return std::nullopt;
  const std::string kind = text(args, "kind");
  const std::string minutes = std::to_string(minutesOf(args));
  const bool ramadan = settings::readSwitch(settings, "ramadanAlerts");
  const std::string tag = "prayer:" + key;
  const SoundRequest adhan{settings::readText(settings, "adhanSound"), settings::readText(settings, "adhanFile")};

  if (kind == "suhoor") {
    if (!ramadan) return std::nullopt;
    return PrayerNotice{{"info", "Suhoor",
                         "Suhoor ends in **" + minutes +
                             " minutes**, at Fajr. Eat, drink water and make your intention to fast.",
                         tag, "", 0},
                        SoundRequest{"chime", ""}};
  }
  if (kind == "early") {
    return PrayerNotice{
        {"info", "Prayer soon", "**" + name + "** is in **" + minutes + " minutes**. Finish what you are doing and make wudu.",
         tag, "", 0},
        std::nullopt};
  }
  if (kind == "iftar" && ramadan) {
    return PrayerNotice{{"success", "Iftar",
                         "It is time to **break your fast**. Begin with dates and water, and make du'a: the du'a of "
                         "the fasting person is answered.",
                         tag, "", 0},
                        adhan};
  }
  return PrayerNotice{{"info", "Prayer time", "It is time for **" + name + "**. Take a moment for salah.", tag, "", 0},
                      adhan};
}

}  // namespace mirevo::alerts
