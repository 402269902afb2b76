/*
 * Copies a rectangle of the screen into a 32-bit bitmap, keeps its pixels in a Capture, and writes
 * such a Capture out as an RGB PNG through libpng. The window variant only looks up the window's
 * rectangle and passes it on, so whatever covers the window on the screen is in the picture too.
 */
#include "window_capture.h"

#include <png.h>

#include <cstdio>

#include "platform/file/file.h"

namespace orvelo::win32::testing {

Capture capture_screen(const RECT& area) {
    Capture c;
    c.width = area.right - area.left;
    c.height = area.bottom - area.top;
    // An empty or inverted rectangle ends as a 0 by 0 Capture without pixels, before any GDI
    // object exists that would need releasing.
    if (c.width <= 0 || c.height <= 0) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = c.width;
    // The negative height puts the top row first in memory, the order Capture::at counts in; a
    // positive one would turn the picture upside down.
    info.bmiHeader.biHeight = -c.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, c.width, c.height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
    // GDI may still hold the copy in its batch; the bits are read directly below, so it has to be
    // carried out first.
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    c.pixels.assign(words, words + static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return c;
}

Capture capture_window(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return capture_screen(r);
}

bool write_png(const Capture& capture, const std::string& path) {
    FILE* file = _wfopen(path_from_utf8(path).c_str(), L"wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    std::vector<png_byte> row(static_cast<size_t>(capture.width) * 3);
    // libpng reports an error by jumping back to this setjmp with a nonzero value, which skips the
    // body and leaves ok false. The row buffer is made before it, so the jump passes over no
    // destructor.
    if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(capture.width),
                     static_cast<png_uint_32>(capture.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < capture.height; ++y) {
            for (int x = 0; x < capture.width; ++x) {
                const uint32_t p = capture.at(x, y);
                // The casts keep the low byte: 0x00112233 is stored as 11, 22, 33.
                row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // The file is closed whatever ok says, and a failure to flush its last bytes counts as a
    // failed write.
    return std::fclose(file) == 0 && ok;
}

}  // namespace orvelo::win32::testing
