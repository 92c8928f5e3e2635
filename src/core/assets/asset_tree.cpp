#include "core/assets/asset_tree.h"

#include <algorithm>
#include <cstring>

#include "core/assets/asset_table.h"
#include "core/text/utf8.h"

namespace mirevo::assets {
namespace {

std::string normalise(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

const AssetEntry* find(std::string_view path) {
  const AssetEntry* first = kAssetEntries;
  const AssetEntry* last = kAssetEntries + kAssetCount;
  const AssetEntry* it = std::lower_bound(first, last, path, [](const AssetEntry& e, std::string_view p) {
    return std::string_view(e.path) < p;
  });
  if (it == last || std::string_view(it->path) != path) return nullptr;
  return it;
}

}  // namespace

std::optional<std::string_view> bytes(std::string_view path) {
  const std::string p = normalise(path);
  const AssetEntry* e = find(p);
  if (!e) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(e->begin), static_cast<std::size_t>(e->end - e->begin));
}

std::string text(std::string_view path) {
  auto b = bytes(path);
  if (!b || !text::isValidUtf8(*b)) return {};
  return std::string(*b);
}

std::vector<std::string_view> list(std::string_view prefix) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < kAssetCount; ++i) {
    std::string_view p(kAssetEntries[i].path);
    if (p.substr(0, prefix.size()) == prefix) out.push_back(p);
  }
  return out;
}

}  // namespace mirevo::assets
