#pragma once
// Real input for engine tests: key presses and pointer clicks go through the X server into
// a view, exactly as a person's would (the page sees trusted events).
#include <string>

#include "platform/platform.h"

namespace mirevo::test {

// Types `text` (one key press per character) into whatever has the focus in `view`.
void typeText(platform::ViewId view, const std::string& text);
// Presses one key (a GDK key name such as "Return", "Tab", "t"), with Control and/or Shift.
void pressKey(platform::ViewId view, const std::string& keyName, bool control = false, bool shift = false);
// Clicks the middle of the first element that matches `selector` in the view's page.
// Returns false when no such element is shown.
bool clickElement(platform::ViewId view, const std::string& selector);

}  // namespace mirevo::test
