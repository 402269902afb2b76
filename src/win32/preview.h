// The picture page's preview: the 160 x 128 canvas drawn with StretchDIBits at a whole factor,
// nearest neighbour (COLORONCOLOR), so that every device pixel stays a crisp square.
#pragma once

#include <functional>
#include <string>

#include "picture/picture_canvas.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

// Where the preview goes in the page: at (128, 64) at 96 dots per inch, scaled with the
// screen's density, as large as a whole factor allows within `room` (the page's area left of
// its buttons and above its bottom edge), at least 1.
RECT preview_rect(int dpi, const RECT& room);

// Draws the canvas into `target` (its size a whole multiple of 160 x 128).
void draw_preview(HDC dc, const PictureCanvas& canvas, const RECT& target);

// The preview as a control of its own, so that it can hold the keyboard focus: it draws the
// canvas it is given, leaves the mouse to the page under it (which drags the crop), and while
// the picture can be moved it is a tab stop that hands the arrow keys to `onArrow`.
class PreviewControl {
public:
    PreviewControl() = default;
    PreviewControl(const PreviewControl&) = delete;
    PreviewControl& operator=(const PreviewControl&) = delete;
    ~PreviewControl();

    // Makes the control, child `id` of `page`, named `name` for assistive technology; it
    // follows `after` in the page's tab order. False on failure.
    bool Create(HWND page, int id, const std::wstring& name, HWND after);
    HWND hwnd() const { return m_hwnd; }

    // Takes a copy and draws it at once: an animation's frames must not wait behind other
    // painting.
    void SetFrame(const PictureCanvas& frame);
    void Place(const RECT& area);
    void SetMovable(bool movable);
    bool Movable() const { return m_movable; }

    // An arrow key while it has the focus: (dx, dy) its direction, each -1, 0 or 1.
    std::function<void(int dx, int dy)> onArrow;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool OnKey(WPARAM key);
    void Paint(HDC dc);
    // The page repaints the frame around the preview, which shows whether it has the focus.
    void FrameChanged();

    HWND m_hwnd = nullptr;
    PictureCanvas m_canvas;
    bool m_movable = false;
};

}  // namespace orvelo::win32
