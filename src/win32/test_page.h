// The status icon test page, dialog template 131 (`m_dlg2`): fifteen buttons, each sending its
// one fixed request to the main window through the page model, which asks before the format as
// it does for "reset".
#pragma once

#include "app/picture_page_model.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

class m_dlg2 {
public:
    explicit m_dlg2(PicturePageModel& model) : m_model(model) {}
    ~m_dlg2();
    m_dlg2(const m_dlg2&) = delete;
    m_dlg2& operator=(const m_dlg2&) = delete;

    // Creates the page as a child of `parent` (the tab control), hidden. False on failure.
    bool Create(HWND parent);
    HWND hwnd() const { return m_hwnd; }
    // The format button as the model says (PageControl::Format).
    void SetFormatEnabled(bool enabled);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    PicturePageModel& m_model;
    HWND m_hwnd = nullptr;
};

}  // namespace orvelo::win32
