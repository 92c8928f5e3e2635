#include "core/stores/web_url.h"

#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"

namespace mirevo::stores {

bool isWebUrl(std::string_view url) {
  if (origin::isInternal(url)) return false;
  return text::startsWith(url, "http://") || text::startsWith(url, "https://");
}

}  // namespace mirevo::stores
