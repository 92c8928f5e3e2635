#include "core/stores/session.h"

#include <nlohmann/json.hpp>

#include "core/fs/files.h"
#include "core/stores/json_text.h"
#include "core/stores/web_url.h"

namespace mirevo::stores {

bool saveSession(const std::filesystem::path& dataDir, const std::vector<std::string>& urls) {
  nlohmann::json arr = nlohmann::json::array();
  for (const auto& u : urls) {
    if (isWebUrl(u)) arr.push_back(u);
  }
  return fs::safeWrite(dataDir / kSessionFile, dumpCompact(arr));
}

std::vector<std::string> loadSession(const std::filesystem::path& dataDir) {
  std::vector<std::string> out;
  auto text = fs::readFile(dataDir / kSessionFile);
  if (!text) return out;
  auto parsed = parseJson(*text);
  if (!parsed || !parsed->is_array()) return out;
  for (const auto& item : *parsed) {
    if (out.size() >= kSessionRestoreMax) break;
    if (item.is_string() && isWebUrl(item.get_ref<const std::string&>())) out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace mirevo::stores
