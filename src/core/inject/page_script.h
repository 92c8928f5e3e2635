#pragma once
// The page script every tab runs at document start in every frame: the bridge template of
// the embedded tree with its four placeholders filled in, each once and in this order.
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::inject {

struct PageScriptParts {
  std::string bridge;     // the template (inject/bridge.js)
  std::string css;        // the screening style sheet (inject/content.css)
  std::string adCss;      // the ad blocker's cosmetic style sheet
  std::string extras;     // inject/words.js + "\n" + inject/extras.js
  std::string payload;    // inject/shared.js + "\n;\n" + inject/content.js
};

// Fills the first `__VX_CSS__` and `__VX_AD_CSS__` of the template with JSON string literals
// of the style sheets, the first `__VX_EXTRAS__` with the raw script text, and the first
// `__VX_PAYLOAD__` with a JSON string literal of the screening script, which the template
// compiles only when screening starts. A placeholder that is missing from the template is
// skipped.
std::string assemblePageScript(const PageScriptParts& parts);

// The parts as the embedded tree holds them, with `adCss` as given.
PageScriptParts shippedPageScriptParts(std::string adCss);

// Everything a tab is given before its first document starts.
struct TabScripts {
  // Every frame, at document start, in the browser's own script world (the page bridge).
  std::vector<std::string> pageScripts;
  // The top document, in its own world: the API of the browser's own pages (it does nothing
  // on other pages).
  std::vector<std::string> internalPageScripts;
  // Every frame, in the page's own world, before any script of the page: what screening
  // cannot see from its own world (closed shadow roots, pictures drawn into canvases).
  std::vector<std::string> pageWorldScripts;
  // The user-level sheet of every frame, as a template for one look (see guard_sheet.h): the
  // floor of picture screening, which holds before any script has run. Empty: none.
  std::string guardSheetTemplate;
};

// The tab scripts as the embedded tree holds them, with the ad blocker's sheet as given.
TabScripts shippedTabScripts(std::string adCss);

}  // namespace mirevo::inject
