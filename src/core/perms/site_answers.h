#pragma once
// The user's answers to permission questions, kept in the setting `sitePerms` as lines of
// the form "host kind allow" or "host kind block" (parsed by filter::parseSitePermission).
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::perms {

// `lines` after the answer `allow` for `host` and the capability `name`: every earlier line
// about the same host (compared in normal form) and capability is dropped, whatever its
// answer or further words, and "host name allow|block" is appended. Lines about anything
// else, also malformed ones, stay as the user wrote them.
std::vector<std::string> rememberAnswer(const std::vector<std::string>& lines, std::string_view host,
                                        std::string_view name, bool allow);

}  // namespace mirevo::perms
