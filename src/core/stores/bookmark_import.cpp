#include "core/stores/bookmark_import.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "core/fs/files.h"
#include "core/stores/json_text.h"

namespace mirevo::stores {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The browser's folders under the configuration folder. Names come only from this table, so
// the page's `browser` argument can never choose a path.
std::vector<std::string_view> browserFolders(std::string_view browser) {
  if (browser == "chrome") return {"google-chrome", "chromium"};
  if (browser == "edge") return {"microsoft-edge"};
  return {};
}

// "Profile 12" -> 12; anything else -> nothing.
std::optional<unsigned long> profileNumber(const std::string& name) {
  static constexpr std::string_view prefix = "Profile ";
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  unsigned long n = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return n;
}

std::vector<std::filesystem::path> profileFiles(const std::filesystem::path& userData) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  if (std::filesystem::is_regular_file(userData / "Default" / "Bookmarks", ec)) out.push_back(userData / "Default" / "Bookmarks");
  std::vector<std::pair<unsigned long, std::filesystem::path>> numbered;
  std::filesystem::directory_iterator it(userData, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    auto n = profileNumber(it->path().filename().string());
    if (!n) continue;
    auto file = it->path() / "Bookmarks";
    std::error_code fec;
    if (std::filesystem::is_regular_file(file, fec)) numbered.emplace_back(*n, file);
  }
  std::sort(numbered.begin(), numbered.end());
  for (auto& [n, file] : numbered) out.push_back(std::move(file));
  return out;
}

void visit(const nlohmann::json& node, int level, std::size_t limit, Pairs& out) {
  if (level > kImportMaxLevel || out.size() >= limit || !node.is_object()) return;
  auto type = node.find("type");
  if (type != node.end() && type->is_string() && *type == "url") {
    auto url = node.find("url");
    auto name = node.find("name");
    if (url != node.end() && url->is_string()) {
      out.emplace_back(url->get<std::string>(), name != node.end() && name->is_string() ? name->get<std::string>() : "");
    }
  }
  auto children = node.find("children");
  if (children == node.end() || !children->is_array()) return;
  for (const auto& child : *children) {
    if (out.size() >= limit) return;
    visit(child, level + 1, limit, out);
  }
}

}  // namespace

std::filesystem::path userConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / ".config";
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    return std::filesystem::path(pw->pw_dir) / ".config";
  }
  return {};
}

std::vector<std::filesystem::path> bookmarkFiles(std::string_view browser, const std::filesystem::path& configHome) {
  std::vector<std::filesystem::path> out;
  if (configHome.empty()) return out;
  for (auto folder : browserFolders(browser)) {
    for (auto& file : profileFiles(configHome / folder)) out.push_back(std::move(file));
  }
  return out;
}

Pairs collectBookmarkPairs(std::string_view text, std::size_t limit) {
  Pairs out;
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return out;
  auto roots = parsed->find("roots");
  if (roots == parsed->end() || !roots->is_object()) return out;
  for (const char* name : {"bookmark_bar", "other", "synced"}) {
    auto root = roots->find(name);
    if (root != roots->end()) visit(*root, 0, limit, out);
  }
  return out;
}

ImportResult importBookmarks(BookmarkStore& store, std::string_view browser, const std::filesystem::path& configHome,
                             double now) {
  ImportResult result;
  for (const auto& file : bookmarkFiles(browser, configHome)) {
    auto text = fs::readFile(file);
    if (!text) continue;
    result.ok = true;
    auto pairs = collectBookmarkPairs(*text, kImportMaxPairs - result.found);
    result.found += pairs.size();
    for (const auto& [url, name] : pairs) {
      if (store.addUnsaved(url, name, now)) ++result.added;
    }
    if (result.found >= kImportMaxPairs) break;
  }
  if (result.added > 0) store.save();
  return result;
}

std::string importToast(const ImportResult& result) {
  if (result.ok && result.added > 0) return std::to_string(result.added) + " bookmark(s) brought over";
  if (result.ok && result.found > 0) return "Those bookmarks are already here";
  return "No bookmarks were found there";
}

nlohmann::json importReply(const ImportResult& result) {
  if (!result.ok) return {{"ok", false}};
  return {{"ok", true}, {"found", result.found}, {"added", result.added}};
}

}  // namespace mirevo::stores
