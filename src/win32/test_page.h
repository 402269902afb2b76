// The status icon test page, dialog template 131 (`m_dlg2`): fifteen buttons, each sending its
// one fixed request to the main window.
#pragma once

#include "platform/notify.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

class m_dlg2 {
public:
    m_dlg2() = default;
    ~m_dlg2();
    m_dlg2(const m_dlg2&) = delete;
    m_dlg2& operator=(const m_dlg2&) = delete;

    // Creates the page as a child of `parent` (the tab control), hidden. False on failure.
    bool Create(HWND parent);
    HWND hwnd() const { return m_hwnd; }

    WindowHandle m_hMainWnd = 0;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
};

}  // namespace orvelo::win32
