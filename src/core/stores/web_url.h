#pragma once
#include <string_view>

namespace mirevo::stores {

// A web URL is an address that starts with "http://" or "https://" and is not on the
// browser's internal origin. Only web URLs may enter bookmarks, history and the session:
// an internal page or a "file:" address restored or opened from them would bypass the
// checks that guard those addresses.
bool isWebUrl(std::string_view url);

}  // namespace mirevo::stores
