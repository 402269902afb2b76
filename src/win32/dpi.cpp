/*
 * Asks user32.dll by name for the per-monitor calls and uses the older ones where a name is not
 * found, except that become_dpi_aware then does nothing. Each function keeps its pointer in a
 * static local, so the lookup is made once, on first use.
 */
#include "win32/dpi.h"

namespace orvelo::win32 {

namespace {

// Fn must match the export's real signature and calling convention, since nothing checks the cast.
// GetModuleHandleW takes no reference, so there is nothing to free.
template <typename Fn>
Fn user32_function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);

}  // namespace

void become_dpi_aware() {
    static const auto set =
        user32_function<SetProcessDpiAwarenessContextFn>("SetProcessDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; fails harmlessly when the manifest said so.
    if (set != nullptr) set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
}

int window_dpi(HWND window) {
    static const auto forWindow = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
    if (forWindow != nullptr && window != nullptr) {
        const UINT dpi = forWindow(window);
        // Zero is the answer for an invalid window; the device context is asked then.
        if (dpi != 0) return static_cast<int>(dpi);
    }
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    return dpi > 0 ? dpi : kBaseDpi;
}

SIZE outer_size(HWND window, SIZE client, int dpi) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const BOOL menu = GetMenu(window) != nullptr;
    RECT r{0, 0, client.cx, client.cy};
    static const auto forDpi =
        user32_function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    if (forDpi != nullptr) {
        forDpi(&r, style, menu, exStyle, static_cast<UINT>(dpi));
    } else {
        AdjustWindowRectEx(&r, style, menu, exStyle);
    }
    // Left and top have gone negative: with borders of 8, a client width of 800 runs from -8 to
    // 808, which makes 816.
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int system_metric(int index, int dpi) {
    static const auto forDpi = user32_function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    if (forDpi != nullptr) return forDpi(index, static_cast<UINT>(dpi));
    return GetSystemMetrics(index);
}

}  // namespace orvelo::win32
