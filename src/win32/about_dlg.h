// The About box, template 100 (`CAboutDlg`), opened from the system menu.
#pragma once

#include "win32/win32_common.h"

namespace orvelo::win32 {

class CAboutDlg {
public:
    // Runs the box modally over `owner`.
    static INT_PTR DoModal(HWND owner);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The program's icon at `size` pixels, or null when the resources hold none. The caller
// destroys it.
HICON program_icon(int size);

}  // namespace orvelo::win32
