// windows.h and the common controls as the window's code takes them, with the UTF-8 to UTF-16
// conversions of the platform layer at hand.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h.
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "platform/windows/win_text.h"

namespace orvelo::win32 {

using win::narrow;
using win::widen;

// A window's text in UTF-8.
std::string window_text(HWND window);
void set_window_text(HWND window, const std::string& utf8);
void set_item_text(HWND dialog, int id, const std::string& utf8);

}  // namespace orvelo::win32
