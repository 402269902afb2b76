/*
 * Runs the About box and loads the program's icon. DoModal returns once DialogProc has ended the
 * dialog. In between, WM_INITDIALOG fills in the texts and gives the icon control an icon sized
 * for the window's density, and WM_DESTROY asks the control for that icon again and destroys it,
 * so each opening loads and frees its own.
 */
#include "win32/about_dlg.h"

#include "app/texts/window_texts.h"
#include "win32/dpi.h"
#include "win32/resource.h"

namespace orvelo::win32 {

HICON program_icon(int size) {
    // Loaded without LR_SHARED, so each call makes an icon of its own that has to be destroyed.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

INT_PTR CAboutDlg::DoModal(HWND owner) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner,
                           &CAboutDlg::DialogProc, 0);
}

INT_PTR CALLBACK CAboutDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            // One version everywhere: the project's, as --version prints it.
            set_item_text(hwnd, IDC_ABOUT_VERSION,
                          window_text(WindowText::AboutVersion, ORVELO_VERSION));
            set_item_text(hwnd, IDC_ABOUT_LICENCE, window_text(WindowText::AboutLicence));
            const int size = system_metric(SM_CXICON, window_dpi(hwnd));
            if (HICON icon = program_icon(size))
                SendDlgItemMessageW(hwnd, IDC_ABOUT_ICON, STM_SETICON,
                                    reinterpret_cast<WPARAM>(icon), 0);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(hwnd, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case WM_DESTROY:
            // The child controls still exist while their parent handles WM_DESTROY, so the control
            // can still be asked for its icon.
            if (auto icon = reinterpret_cast<HICON>(
                    SendDlgItemMessageW(hwnd, IDC_ABOUT_ICON, STM_GETICON, 0, 0)))
                DestroyIcon(icon);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace orvelo::win32
