/*
 * Takes pictures of the screen, stores and loads them as PNG through libpng's simplified
 * interface, and checks that a region of one picture is an enlarged copy of another. Pictures are
 * packed RGB, three bytes a pixel with no padding between rows, which is the layout PNG_FORMAT_RGB
 * uses, so the bytes go to and from libpng unchanged. The file functions return false with a
 * message in error, while the comparison returns a description of the first difference or an empty
 * string.
 */
#include "screen_pixels.h"

#include <png.h>

#include <cstdio>

namespace driver {

namespace {

// Paths are UTF-8: opened by their wide form, which names every file, not through the ANSI
// code page.
FILE* open_file(const std::string& path, const wchar_t* mode) {
    // A length of -1 makes the count include the closing zero: "a.png" gives 6. The string ends up
    // holding that zero, and c_str() stops at it.
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    return _wfopen(wide.c_str(), mode);
}

}  // namespace

Rgb capture_screen(const RECT& area) {
    Rgb shot;
    shot.width = area.right - area.left;
    shot.height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, area.left, area.top, SRCCOPY);
    // The bitmap's memory is read directly below, so a copy still waiting in GDI's batch has to be
    // carried out first.
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    shot.bytes.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3);
    for (size_t i = 0; i < shot.bytes.size() / 3; ++i) {
        // Each word is 0x00RRGGBB and the casts keep its low byte, so 0x00112233 becomes 11, 22,
        // 33. Rows of 32-bit pixels have no padding, so one running index covers the whole
        // picture.
        shot.bytes[i * 3] = static_cast<uint8_t>(words[i] >> 16);
        shot.bytes[i * 3 + 1] = static_cast<uint8_t>(words[i] >> 8);
        shot.bytes[i * 3 + 2] = static_cast<uint8_t>(words[i]);
    }
    // The pixels were copied out above because deleting the bitmap frees its memory; it must be
    // deselected before that.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

bool write_png(const std::string& path, const Rgb& picture, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    FILE* file = open_file(path, L"wb");
    if (!file) {
        *error = "cannot write " + path;
        return false;
    }
    const bool written =
        png_image_write_to_stdio(&image, file, 0, picture.bytes.data(), 0, nullptr) != 0;
    // fclose comes first in the condition, so the file is closed even when writing failed, and
    // data lost in the final flush is reported too.
    if (std::fclose(file) != 0 || !written) {
        *error = "cannot write " + path + ": " + image.message;
        return false;
    }
    return true;
}

bool read_png(const std::string& path, Rgb* picture, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    FILE* file = open_file(path, L"rb");
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    bool read = png_image_begin_read_from_stdio(&image, file) != 0;
    if (read) {
        // Set between the two calls: the first fills image from the file's header, and the format
        // chosen here makes the second convert whatever the file holds to 8-bit RGB. An 8 by 4
        // picture needs 96 bytes.
        image.format = PNG_FORMAT_RGB;
        picture->width = static_cast<int>(image.width);
        picture->height = static_cast<int>(image.height);
        picture->bytes.resize(PNG_IMAGE_SIZE(image));
        read = png_image_finish_read(&image, nullptr, picture->bytes.data(), 0, nullptr) != 0;
    }
    std::fclose(file);
    // On failure picture may already have a new size and incomplete bytes, so its content counts
    // only when true is returned.
    if (!read) *error = "cannot read " + path + ": " + image.message;
    return read;
}

std::string compare_enlarged(const Rgb& shot, int left, int top, const Rgb& expected, int factor) {
    // The enlarged picture has to fit completely, and touching the edge is allowed: 10 pixels
    // wide, enlarged 3 times at left 5, needs a shot at least 35 wide.
    if (left < 0 || top < 0 || left + expected.width * factor > shot.width ||
        top + expected.height * factor > shot.height)
        return "the preview's place lies outside the window";
    for (int y = 0; y < expected.height * factor; ++y) {
        for (int x = 0; x < expected.width * factor; ++x) {
            // Integer division maps each block of factor by factor pixels to one source pixel:
            // with factor 3, x from 0 to 2 reads column 0 and x from 3 to 5 reads column 1.
            // Colours must be equal, with no tolerance.
            const uint8_t* want = expected.At(x / factor, y / factor);
            const uint8_t* got = shot.At(left + x, top + y);
            if (want[0] == got[0] && want[1] == got[1] && want[2] == got[2]) continue;
            char words[160];
            // The position is counted in enlarged pixels from left and top, not from the corner of
            // the shot.
            std::snprintf(words, sizeof words,
                          "preview pixel (%d, %d) is #%02X%02X%02X, the canvas has #%02X%02X%02X",
                          x, y, got[0], got[1], got[2], want[0], want[1], want[2]);
            return words;
        }
    }
    return {};
}

}  // namespace driver
