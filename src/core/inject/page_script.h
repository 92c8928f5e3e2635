#pragma once
// The page script every tab runs at document start in every frame: the bridge template of
// the embedded tree with its four placeholders filled in, each once and in this order.
#include <string>
#include <string_view>

namespace mirevo::inject {

struct PageScriptParts {
  std::string bridge;     // the template (inject/bridge.js)
  std::string css;        // the screening style sheet (inject/content.css)
  std::string adCss;      // the ad blocker's cosmetic style sheet
  std::string extras;     // inject/words.js + "\n" + inject/extras.js
  std::string payload;    // inject/shared.js + "\n;\n" + inject/content.js
};

// Fills the first `__VX_CSS__` and `__VX_AD_CSS__` of the template with JSON string literals
// of the style sheets, and the first `__VX_EXTRAS__` and `__VX_PAYLOAD__` with the raw script
// texts. A placeholder that is missing from the template is skipped.
std::string assemblePageScript(const PageScriptParts& parts);

// The parts as the embedded tree holds them, with `adCss` as given.
PageScriptParts shippedPageScriptParts(std::string adCss);

}  // namespace mirevo::inject
