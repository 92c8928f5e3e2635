#pragma once
// The origin that serves everything the browser shows of itself. On this platform it is a
// custom scheme (the engine refuses to serve an https origin itself); page scripts get it
// from the host, and C++ uses only these constants.
#include <string_view>

namespace mirevo::origin {

inline constexpr std::string_view kScheme = "mirevo";
inline constexpr std::string_view kInternalOrigin = "mirevo://localhost";
inline constexpr std::string_view kInternalPrefix = "mirevo://localhost/";

inline bool isInternal(std::string_view url) { return url.substr(0, kInternalPrefix.size()) == kInternalPrefix; }

}  // namespace mirevo::origin
