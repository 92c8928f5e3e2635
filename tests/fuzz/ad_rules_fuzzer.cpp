// The ad rule file (data/adblock.json): ad hosts, exceptions, address patterns, element
// selectors and the tracking tags that link cleaning removes.
#include "core/adblock/ad_check.h"
#include "core/adblock/ad_rules.h"
#include "core/adblock/address_text.h"
#include "core/protect/link_cleaning.h"
#include "core/text/utf8.h"
#include "core/url/serialised_url.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const adblock::AdRules rules = adblock::buildAdRules(text, {"ads.example"});
  // The extra hosts count whatever the file holds.
  FUZZ_CHECK(rules.listsAdHost("ads.example") || rules.listsException("ads.example"), "extra host lost");
  for (std::string_view request : {"https://ads.example/x.js", "https://cdn.example.net/ad/banner.gif?x=1",
                                   "https://www.example.com/pagead/show_ads.js", "https://other.test/"}) {
    const auto u = url::readSerialisedUrl(request);
    FUZZ_CHECK(u, "%.*s", int(request.size()), request.data());
    for (auto kind : {adblock::RequestKind::kScript, adblock::RequestKind::kImage, adblock::RequestKind::kOther}) {
      adblock::adCheckUrl(rules, *u, "page.test", kind);
    }
  }

  const protect::TrackingParams params = protect::loadTrackingParams(text);
  for (const auto& n : params.names) FUZZ_CHECK(n == text::asciiLower(n) && params.isTracking(n), "%s", n.c_str());
  // A query of nothing but tracking tags is taken off whole.
  std::string address = "https://a.test/p?";
  for (const auto& p : params.prefixes) {
    if (p.find_first_of("&#= ") == std::string::npos && text::isValidUtf8(p)) address += p + "x=1&";
  }
  if (const auto u = url::readSerialisedUrl(address); u && u->search.size() > 1) {
    const auto cleaned = protect::cleanLink(*u, params);
    FUZZ_CHECK(cleaned && *cleaned == "https://a.test/p", "%s -> %s", address.c_str(), cleaned ? cleaned->c_str() : "(none)");
  }
  return 0;
}
