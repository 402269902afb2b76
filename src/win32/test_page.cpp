/*
 * Turns button clicks on the page into request indices for the model. The object's pointer travels
 * through CreateDialogParamW to WM_INITDIALOG, which stores it in the window for the later
 * messages.
 */
#include "win32/test_page.h"

#include "app/test_page_requests.h"
#include "win32/focus.h"
#include "win32/page_captions.h"
#include "win32/resource.h"
#include "win32/theme.h"

namespace orvelo::win32 {

m_dlg2::~m_dlg2() {
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
}

bool m_dlg2::Create(HWND parent) {
    m_hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TEST_PAGE), parent,
                                &m_dlg2::DialogProc, reinterpret_cast<LPARAM>(this));
    return m_hwnd != nullptr;
}

INT_PTR CALLBACK m_dlg2::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        set_page_captions(hwnd, test_page_description());
        use_tab_background(hwnd);
        // FALSE tells the dialog manager not to set the keyboard focus itself.
        return FALSE;
    }
    auto* self = reinterpret_cast<m_dlg2*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_INITDIALOG find no pointer yet.
    if (self == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    const int id = LOWORD(wParam);
    if (id < IDC_TEST_FIRST || id > IDC_TEST_LAST) return FALSE;
    // Control ids run in the order of the requests: IDC_TEST_FIRST + 3 sends request 3.
    // SetFormatEnabled relies on the same mapping.
    self->m_model.TestPageRequest(static_cast<size_t>(id - IDC_TEST_FIRST));
    return TRUE;
}

void m_dlg2::SetFormatEnabled(bool enabled) {
    for (size_t i = 0; i < kTestPageRequests.size(); ++i)
        if (PicturePageModel::IsTestPageFormat(i))
            enable_item_keeping_focus(m_hwnd, IDC_TEST_FIRST + static_cast<int>(i), enabled);
}

}  // namespace orvelo::win32
