// The visual style's touches that the common controls do not make by themselves.
#pragma once

#include "win32/win32_common.h"

namespace orvelo::win32 {

// Gives a page on a tab control the tab's own background, as the visual style draws it, so
// that the page does not stand out as a grey block on a white tab. Nothing without a visual
// style (uxtheme is looked up at run time, so the program imports nothing for it).
void use_tab_background(HWND page);

}  // namespace orvelo::win32
