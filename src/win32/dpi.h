// The screen density a window is shown at, for a program that is aware of each monitor's
// density: the system calls where Windows has them (10, version 1607 on), the device context's
// figure where it does not. The calls are looked up at run time, so the program also starts
// on a system that lacks them.
#pragma once

#include "win32/win32_common.h"

namespace orvelo::win32 {

constexpr int kBaseDpi = 96;

// Makes the process aware of each monitor's density, when the manifest has not already.
void become_dpi_aware();
// The density of the monitor the window is on (96 on a screen of ordinary density).
int window_dpi(HWND window);
// `pixels` at 96 dots per inch, at `dpi`.
inline int scale(int pixels, int dpi) {
    return MulDiv(pixels, dpi, kBaseDpi);
}
// The whole factor a 96-dpi picture is drawn at: 1 at 96, 2 at 144 to 239, and so on.
inline int whole_factor(int dpi) {
    return dpi < kBaseDpi ? 1 : (dpi + kBaseDpi / 2) / kBaseDpi;
}
// The window's outer size for a client area of `client`, at `dpi`.
SIZE outer_size(HWND window, SIZE client, int dpi);
// A system metric at the window's density.
int system_metric(int index, int dpi);

}  // namespace orvelo::win32
