// A control turned off while it holds the focus hands the focus on first, so the keyboard keeps
// working: Tab moves on and Esc closes the dialog without a click in between.
#include <gtest/gtest.h>

#include <vector>

#include "win32/focus.h"
#include "win32/resource.h"

namespace orvelo::win32::testing {
namespace {

// The firmware dialog's template, shown modeless with a procedure that only notes Esc.
INT_PTR CALLBACK noting_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        *reinterpret_cast<bool*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)) = true;
        return TRUE;
    }
    return FALSE;
}

// Whether `control` or a window inside it (a combo box's edit field) has the focus.
bool focus_in(HWND control) {
    HWND focus = GetFocus();
    return focus != nullptr && (focus == control || IsChild(control, focus));
}

// A key pressed on the focused control, taken through the dialog's keyboard handling as a
// modal loop takes it.
void press(HWND dialog, WPARAM key) {
    MSG msg{};
    msg.hwnd = GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    IsDialogMessageW(dialog, &msg);
}

struct FocusCase {
    const char* what;
    std::vector<int> off;  // controls off beforehand
    int focused;
    int changed;
    bool enable;
    int expectFocus;  // 0: the dialog itself
    int afterTab;     // where Tab goes next; 0: not tried
};

const FocusCase kFocusCases[] = {
    {"the focused button, wrapping to the first tab stop",
     {},
     IDC_SEND_FIRMWARE,
     IDC_SEND_FIRMWARE,
     false,
     IDC_PORT_LIST,
     IDC_OPEN_PORT},
    {"the focused button, passing the controls that are off",
     {IDC_PORT_LIST, IDC_OPEN_PORT, IDC_CLOSE_PORT},
     IDC_SEND_FIRMWARE,
     IDC_SEND_FIRMWARE,
     false,
     IDC_OPEN_FIRMWARE,
     IDC_OPEN_FIRMWARE},
    {"the focused button, to the next one",
     {},
     IDC_OPEN_FIRMWARE,
     IDC_OPEN_FIRMWARE,
     false,
     IDC_SEND_FIRMWARE,
     IDC_PORT_LIST},
    {"a button without the focus",
     {},
     IDC_OPEN_FIRMWARE,
     IDC_SEND_FIRMWARE,
     false,
     IDC_OPEN_FIRMWARE,
     IDC_PORT_LIST},
    {"a button turned on",
     {IDC_SEND_FIRMWARE},
     IDC_OPEN_FIRMWARE,
     IDC_SEND_FIRMWARE,
     true,
     IDC_OPEN_FIRMWARE,
     IDC_SEND_FIRMWARE},
    {"the last control that is on",
     {IDC_PORT_LIST, IDC_OPEN_PORT, IDC_CLOSE_PORT, IDC_OPEN_FIRMWARE},
     IDC_SEND_FIRMWARE,
     IDC_SEND_FIRMWARE,
     false,
     0,
     0},
};

TEST(EnableKeepingFocus, FocusMovesOnBeforeItsControlIsTurnedOffAndTheKeysStillWork) {
    for (const FocusCase& c : kFocusCases) {
        SCOPED_TRACE(c.what);
        bool escaped = false;
        HWND dialog =
            CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FIRMWARE_DIALOG),
                               nullptr, &noting_proc, reinterpret_cast<LPARAM>(&escaped));
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        for (int id : c.off) EnableWindow(GetDlgItem(dialog, id), FALSE);
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, c.focused)),
                     TRUE);
        ASSERT_TRUE(focus_in(GetDlgItem(dialog, c.focused)));

        enable_item_keeping_focus(dialog, c.changed, c.enable);

        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, c.changed)) != FALSE, c.enable);
        HWND expected = c.expectFocus != 0 ? GetDlgItem(dialog, c.expectFocus) : dialog;
        EXPECT_TRUE(focus_in(expected)) << GetDlgCtrlID(GetFocus());
        if (c.afterTab != 0) {
            press(dialog, VK_TAB);
            EXPECT_TRUE(focus_in(GetDlgItem(dialog, c.afterTab))) << GetDlgCtrlID(GetFocus());
        }
        press(dialog, VK_ESCAPE);
        EXPECT_TRUE(escaped) << "Esc did not reach the dialog";
        DestroyWindow(dialog);
    }
}

}  // namespace
}  // namespace orvelo::win32::testing
