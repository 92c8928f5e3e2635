#include "core/filter/idn_hosts.h"

#include <unicode/uidna.h>

#include <array>

namespace mirevo::filter {
namespace {

// The URL Standard converts hosts with CheckHyphens and VerifyDnsLength off, so these
// reports of ICU do not make a host invalid.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                         UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL |
                                         UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// The converter holds no per-call state: ICU documents a UIDNA as usable from any number of
// threads at once.
const UIDNA* converter() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return idna;
}

using Convert = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*, UErrorCode*);

std::optional<std::string> convert(std::string_view host, Convert fn) {
  const UIDNA* idna = converter();
  // A host name has at most 253 characters; anything much longer is no host.
  if (!idna || host.empty() || host.size() > 1024) return std::nullopt;
  std::array<char, 2048> out;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = fn(idna, host.data(), static_cast<int32_t>(host.size()), out.data(),
                       static_cast<int32_t>(out.size()), &info, &status);
  if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0 || n <= 0) return std::nullopt;
  return std::string(out.data(), static_cast<std::size_t>(n));
}

}  // namespace

bool mayBeInternational(std::string_view host) {
  for (unsigned char c : host) {
    if (c >= 0x80) return true;
  }
  return host.find("xn--") != std::string_view::npos;
}

std::optional<std::string> hostToAscii(std::string_view host) { return convert(host, uidna_nameToASCII_UTF8); }

std::optional<std::string> hostToUnicode(std::string_view host) { return convert(host, uidna_nameToUnicodeUTF8); }

}  // namespace mirevo::filter
