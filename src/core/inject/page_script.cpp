#include "core/inject/page_script.h"

#include <algorithm>
#include <vector>

#include "core/assets/asset_tree.h"
#include "core/stores/json_text.h"

namespace mirevo::inject {

namespace {

std::string jsonString(const std::string& text) { return stores::dumpCompact(nlohmann::json(text)); }

}  // namespace

std::string assemblePageScript(const PageScriptParts& parts) {
  // Each placeholder is found in the template itself, never in text already put in: a style
  // sheet or a script that happens to contain a placeholder's name must come out as written.
  struct Fill {
    std::size_t at;
    std::size_t length;
    const std::string* with;
  };
  const std::string css = jsonString(parts.css), adCss = jsonString(parts.adCss), payload = jsonString(parts.payload);
  const std::pair<std::string_view, const std::string*> order[] = {
      {"__VX_CSS__", &css}, {"__VX_AD_CSS__", &adCss}, {"__VX_EXTRAS__", &parts.extras}, {"__VX_PAYLOAD__", &payload}};
  std::vector<Fill> fills;
  for (const auto& [name, with] : order) {
    const auto at = parts.bridge.find(name);
    if (at != std::string::npos) fills.push_back({at, name.size(), with});
  }
  std::sort(fills.begin(), fills.end(), [](const Fill& a, const Fill& b) { return a.at < b.at; });
  std::string script;
  std::size_t from = 0;
  for (const auto& f : fills) {
    if (f.at < from) continue;  // placeholders never overlap; this only guards a broken template
    script.append(parts.bridge, from, f.at - from);
    script += *f.with;
    from = f.at + f.length;
  }
  script.append(parts.bridge, from, std::string::npos);
  return script;
}

PageScriptParts shippedPageScriptParts(std::string adCss) {
  PageScriptParts p;
  p.bridge = assets::text("inject/bridge.js");
  p.css = assets::text("inject/content.css");
  p.adCss = std::move(adCss);
  p.extras = assets::text("inject/words.js") + "\n" + assets::text("inject/extras.js");
  p.payload = assets::text("inject/shared.js") + "\n;\n" + assets::text("inject/content.js");
  return p;
}

TabScripts shippedTabScripts(std::string adCss) {
  TabScripts t;
  t.pageScripts = {assemblePageScript(shippedPageScriptParts(std::move(adCss)))};
  t.internalPageScripts = {assets::text("inject/internal.js")};
  t.pageWorldScripts = {assets::text("inject/page-world.js")};
  t.guardSheetTemplate = assets::text("inject/guard.css");
  return t;
}

}  // namespace mirevo::inject
