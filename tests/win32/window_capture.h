// What a window looks like on the screen: its pixels as the display shows them (children and
// all), and as a PNG file to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/win32_common.h"

namespace orvelo::win32::testing {

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows from the top
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                      static_cast<size_t>(x)] &
               0xFFFFFF;
    }
};

// The screen's pixels of `area` (screen coordinates).
Capture capture_screen(const RECT& area);
// The whole window, frame included.
Capture capture_window(HWND window);
// Writes an 8-bit RGB PNG; false when the file cannot be written.
bool write_png(const Capture& capture, const std::string& path);

}  // namespace orvelo::win32::testing
