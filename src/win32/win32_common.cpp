/*
 * Reads and sets window texts as UTF-8, converting to and from the wide strings Windows takes.
 */
#include "win32/win32_common.h"

#include <vector>

namespace orvelo::win32 {

std::string window_text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // One more for the terminator. The count actually copied decides the result, as the text may
    // have become shorter meanwhile.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int got = GetWindowTextW(window, buffer.data(), length + 1);
    return narrow(std::wstring_view(buffer.data(), static_cast<size_t>(got > 0 ? got : 0)));
}

void set_window_text(HWND window, const std::string& utf8) {
    SetWindowTextW(window, widen(utf8).c_str());
}

void set_item_text(HWND dialog, int id, const std::string& utf8) {
    SetDlgItemTextW(dialog, id, widen(utf8).c_str());
}

}  // namespace orvelo::win32
