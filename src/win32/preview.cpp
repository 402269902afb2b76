#include "win32/preview.h"

#include "win32/dpi.h"

namespace orvelo::win32 {

RECT preview_rect(int dpi, const RECT& room) {
    const int left = scale(128, dpi);
    const int top = scale(64, dpi);
    int factor = whole_factor(dpi);
    while (factor > 1 && (left + kCanvasWidth * factor > room.right ||
                          top + kCanvasHeight * factor > room.bottom))
        --factor;
    return RECT{left, top, left + kCanvasWidth * factor, top + kCanvasHeight * factor};
}

void draw_preview(HDC dc, const PictureCanvas& canvas, const RECT& target) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kCanvasWidth;
    info.bmiHeader.biHeight = -kCanvasHeight;  // rows from the top, as the canvas keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB: the canvas's words as they are
    info.bmiHeader.biCompression = BI_RGB;
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, target.left, target.top, target.right - target.left,
                  target.bottom - target.top, 0, 0, kCanvasWidth, kCanvasHeight,
                  canvas.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

}  // namespace orvelo::win32
