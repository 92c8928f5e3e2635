#pragma once
// The loan and betting notes: a caution when a page title is about interest-based credit or
// gambling. Pure; the host raises the alert.
#include <optional>
#include <string_view>

#include "core/alerts/alert.h"
#include "core/url/url.h"

namespace mirevo::filter {

struct TitleNote {
  std::string_view kind;   // "caution"
  std::string_view title;  // "Riba warning" or "Gambling warning"
  std::string_view text;
};

// The note a title gets: the loan note when it holds a loan term, else the betting note when
// it holds a betting term (ASCII case ignored), else nothing.
std::optional<TitleNote> noteForTitle(std::string_view title);

// The alert for a new title of a tab showing `tabUrl`, when `ribaWarnings` is on and the
// page is not one of the browser's own; its key is "finance:" and the page's normalised host.
std::optional<alerts::Alert> titleNoteAlert(bool ribaWarnings, std::string_view tabUrl, std::string_view title,
                                            const url::Parser& parser);

}  // namespace mirevo::filter
