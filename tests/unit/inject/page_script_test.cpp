#include <gtest/gtest.h>

#include "core/inject/page_script.h"

using namespace mirevo;

TEST(PageScript, PlaceholdersAreFilledOnceInOrderAndStyleSheetsAndTheScreeningScriptAreQuoted) {
  inject::PageScriptParts p;
  p.bridge = "css=__VX_CSS__;ad=__VX_AD_CSS__;\n__VX_EXTRAS__\n__VX_PAYLOAD__\n__VX_CSS__";
  // A style sheet that contains a placeholder name and quotes stays one string literal.
  p.css = "a::after{content:\"__VX_PAYLOAD__\"}\n";
  p.adCss = "";
  p.extras = "extras();";
  p.payload = "payload();";
  EXPECT_EQ(inject::assemblePageScript(p),
            "css=\"a::after{content:\\\"__VX_PAYLOAD__\\\"}\\n\";ad=\"\";\nextras();\n\"payload();\"\n__VX_CSS__");
}

TEST(PageScript, TheShippedScriptHasNoPlaceholderLeft) {
  const std::string script = inject::assemblePageScript(inject::shippedPageScriptParts(""));
  for (const char* name : {"__VX_CSS__", "__VX_AD_CSS__", "__VX_EXTRAS__", "__VX_PAYLOAD__"}) {
    EXPECT_EQ(script.find(name), std::string::npos) << name;
  }
  EXPECT_NE(script.find("__vxBridgeLoaded"), std::string::npos);
}
