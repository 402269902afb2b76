/*
 * Draws the canvas enlarged by a whole factor and gives it a child window of its own. Create
 * registers the window class, makes the window and stores the object's pointer in it, through
 * which WindowProc finds the object again. SetFrame and WM_PAINT both end in Paint, which
 * stretches the kept canvas over the client area, so the size passed to Place decides the
 * enlargement. Arrow keys go through OnKey to the callback, and focus changes make the parent
 * repaint around the control.
 */
#include "win32/preview.h"

#include "win32/dpi.h"

namespace orvelo::win32 {

RECT preview_rect(int dpi, const RECT& room) {
    const int left = scale(128, dpi);
    const int top = scale(64, dpi);
    int factor = whole_factor(dpi);
    // Both edges must fit. With left 128, top 64 and a room of 500 x 400, factor 3 would end at
    // 608, so 2 is taken, ending at 448 and 320. Factor 1 is kept even where it does not fit.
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
    // The mode belongs to the caller's device context, so the old one is put back afterwards.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, target.left, target.top, target.right - target.left,
                  target.bottom - target.top, 0, 0, kCanvasWidth, kCanvasHeight,
                  canvas.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

namespace {

constexpr wchar_t kPreviewClass[] = L"OrveloPreview";

bool register_preview_class(WNDPROC proc) {
    // Runs once per process: later calls get the remembered result, a failure included. A class
    // that already exists counts as success.
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kPreviewClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

PreviewControl::~PreviewControl() {
    // The window may outlive this object, as it is not destroyed here. With the pointer cleared,
    // later messages go to DefWindowProcW instead of a dead object.
    if (m_hwnd != nullptr) SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
}

bool PreviewControl::Create(HWND page, int id, const std::wstring& name, HWND after) {
    if (!register_preview_class(&PreviewControl::WindowProc)) return false;
    m_hwnd = CreateWindowExW(0, kPreviewClass, name.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                             page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleW(nullptr), nullptr);
    if (m_hwnd == nullptr) return false;
    // Messages sent during CreateWindowExW come before this and get default handling.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (after != nullptr)
        SetWindowPos(m_hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void PreviewControl::SetFrame(const PictureCanvas& frame) {
    // Kept even without a window, so a frame set before Create appears at the first WM_PAINT.
    m_canvas = frame;
    if (m_hwnd == nullptr) return;
    HDC dc = GetDC(m_hwnd);
    Paint(dc);
    ReleaseDC(m_hwnd, dc);
}

void PreviewControl::Place(const RECT& area) {
    MoveWindow(m_hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void PreviewControl::SetMovable(bool movable) {
    m_movable = movable;
    // Reached by Tab only while the picture can be moved, as in the Qt window.
    const LONG_PTR style = GetWindowLongPtrW(m_hwnd, GWL_STYLE);
    SetWindowLongPtrW(m_hwnd, GWL_STYLE, movable ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

void PreviewControl::Paint(HDC dc) {
    RECT client{};
    GetClientRect(m_hwnd, &client);
    draw_preview(dc, m_canvas, client);
}

void PreviewControl::FrameChanged() {
    RECT around{};
    GetWindowRect(m_hwnd, &around);
    // Screen to parent coordinates; the 2 treats the RECT as its two corner points. An area of
    // (128, 64)-(448, 320) then grows to (124, 60)-(452, 324).
    MapWindowPoints(nullptr, GetParent(m_hwnd), reinterpret_cast<POINT*>(&around), 2);
    InflateRect(&around, 4, 4);
    InvalidateRect(GetParent(m_hwnd), &around, TRUE);
}

bool PreviewControl::OnKey(WPARAM key) {
    int dx = 0, dy = 0;
    switch (key) {
        case VK_LEFT:
            dx = -1;
            break;
        case VK_RIGHT:
            dx = 1;
            break;
        case VK_UP:
            dy = -1;
            break;
        case VK_DOWN:
            dy = 1;
            break;
        default:
            return false;
    }
    // The key counts as handled even when nothing moves. The callback is tested because calling an
    // empty std::function throws.
    if (m_movable && onArrow) onArrow(dx, dy);
    return true;
}

LRESULT CALLBACK PreviewControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PreviewControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_NCHITTEST:
            // The page under it takes the mouse: a press there drags the crop.
            return HTTRANSPARENT;
        case WM_GETDLGCODE:
            // Without DLGC_WANTARROWS the dialog manager would use the arrows to move the focus
            // between controls.
            return self->m_movable ? DLGC_WANTARROWS : 0;
        case WM_KEYDOWN:
            if (self->OnKey(wParam)) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            self->FrameChanged();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // every pixel is painted
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            self->Paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            self->Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_NCDESTROY:
            // The last message a window gets: both links are cut, so the destructor does not touch
            // a handle that is gone.
            self->m_hwnd = nullptr;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace orvelo::win32
