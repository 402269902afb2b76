// A page's captions set from its description (app/page_controls.h), in the current language:
// what each page does when it is set up.
#pragma once

#include "app/page_controls.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

void set_page_captions(HWND page, const PageDescription& description);

}  // namespace orvelo::win32
