#pragma once
// Short names for the request kinds, for the tables of the ad-blocking tests.
#include "core/adblock/request_kind.h"

namespace mirevo::adblock::test_kinds {

inline constexpr auto kDoc = RequestKind::kDocument, kScript = RequestKind::kScript, kImage = RequestKind::kImage,
                      kData = RequestKind::kData, kOther = RequestKind::kOther;

}  // namespace mirevo::adblock::test_kinds
