// Pixels as they reach the screen, and as PNG files: what a user would see of a window, kept
// for a person to look at and compared with the picture the program was given to show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace driver {

// Rows from the top, three bytes a pixel: red, green, blue.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* At(int x, int y) const {
        return &bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3];
    }
};

// What the screen shows in `area` (screen coordinates).
Rgb capture_screen(const RECT& area);
bool write_png(const std::string& path, const Rgb& picture, std::string* error);
bool read_png(const std::string& path, Rgb* picture, std::string* error);

// Compares the `factor`-times enlarged `expected` with `shot` at (left, top), pixel for pixel.
// Empty when every pixel matches; else the first difference, in words.
std::string compare_enlarged(const Rgb& shot, int left, int top, const Rgb& expected, int factor);

}  // namespace driver
