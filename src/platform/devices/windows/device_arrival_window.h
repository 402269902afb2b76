// The window class of the arrival watcher's message-only window. A message-only window is in
// no window list; whoever must reach it (the tests, which deliver device broadcasts to it as
// the system does) finds it by this name with FindWindowExW(HWND_MESSAGE, ...).
#pragma once

namespace orvelo {

inline constexpr wchar_t kDeviceArrivalWindowClass[] = L"orvelo device arrival";

}  // namespace orvelo
