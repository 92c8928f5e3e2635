#include "core/url/with_query.h"

namespace mirevo::url {
namespace {
// The serialisation ends with "?" query (when the URL has a query) and "#" fragment (when it
// has a fragment). The URL object reports an empty query or fragment as "", but its "?" or
// "#" is still in the serialisation, and neither character can appear unescaped before it.
struct Tail {
  std::string_view beforeQuery;
  std::string_view fragment;  // "" or "#..."
};

Tail splitTail(const Url& url) {
  std::string_view href = url.href;
  std::string_view fragment;
  if (!url.hash.empty()) {
    fragment = href.substr(href.size() - url.hash.size());
  } else if (!href.empty() && href.back() == '#') {
    fragment = href.substr(href.size() - 1);
  }
  href.remove_suffix(fragment.size());
  if (!url.search.empty()) {
    href.remove_suffix(url.search.size());
  } else if (!href.empty() && href.back() == '?') {
    href.remove_suffix(1);
  }
  return {href, fragment};
}
}  // namespace

std::string_view queryOf(const Url& url) {
  std::string_view q = url.search;
  if (!q.empty() && q.front() == '?') q.remove_prefix(1);
  return q;
}

std::string withQuery(const Url& url, std::optional<std::string_view> query) {
  const Tail tail = splitTail(url);
  std::string out(tail.beforeQuery);
  if (query) {
    out += '?';
    out += *query;
  }
  out += tail.fragment;
  return out;
}

}  // namespace mirevo::url
