#pragma once
// The table that the build generates from the asset manifest: one row per embedded
// file, sorted by path (byte order), ended by a row of null pointers.
#include <cstddef>

namespace mirevo::assets {

struct AssetEntry {
  const char* path;
  const unsigned char* begin;
  const unsigned char* end;
};

extern const AssetEntry kAssetEntries[];
extern const std::size_t kAssetCount;

}  // namespace mirevo::assets
