#include "core/perms/site_answers.h"

#include "core/filter/host_names.h"
#include "core/filter/unicode_text.h"
#include "core/text/utf8.h"

namespace mirevo::perms {

std::vector<std::string> rememberAnswer(const std::vector<std::string>& lines, std::string_view host,
                                        std::string_view name, bool allow) {
  const std::string wantHost = filter::normaliseHost(host);
  const std::string wantName = text::asciiLower(name);
  std::vector<std::string> out;
  out.reserve(lines.size() + 1);
  for (const auto& line : lines) {
    const auto words = filter::splitUnicodeSpace(line);
    const bool same = words.size() >= 2 && filter::normaliseHost(words[0]) == wantHost &&
                      text::asciiLower(words[1]) == wantName;
    if (!same) out.push_back(line);
  }
  out.push_back(std::string(host) + " " + wantName + (allow ? " allow" : " block"));
  return out;
}

}  // namespace mirevo::perms
