#include "win32/focus.h"

namespace orvelo::win32 {

namespace {

bool holds_focus(HWND control) {
    HWND focus = GetFocus();
    return focus != nullptr && (focus == control || IsChild(control, focus));
}

// The dialog whose keyboard handling serves `control`: the top of its chain of child windows,
// so that a control on a page (a child dialog) hands on across the pages as Tab does.
HWND dialog_of(HWND control) {
    HWND dialog = GetAncestor(control, GA_ROOT);
    return dialog != control ? dialog : nullptr;
}

// The next enabled tab stop after `control`, or null when there is none besides it.
HWND next_tab_stop(HWND dialog, HWND control) {
    HWND next = GetNextDlgTabItem(dialog, control, FALSE);
    return next == control || IsChild(control, next) ? nullptr : next;
}

}  // namespace

void enable_keeping_focus(HWND control, bool enabled) {
    if (control == nullptr) return;
    HWND dialog = dialog_of(control);
    if (enabled || dialog == nullptr || !holds_focus(control)) {
        EnableWindow(control, enabled ? TRUE : FALSE);
        return;
    }
    if (HWND next = next_tab_stop(dialog, control); next != nullptr) {
        // The dialog's own message keeps its default push button right, which SetFocus does
        // not.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
        EnableWindow(control, FALSE);
        return;
    }
    // Nothing else to go to: the dialog itself keeps the keys (Esc, Enter). Off first, or the
    // dialog would hand the focus straight back to its first tab stop, this control.
    EnableWindow(control, FALSE);
    SetFocus(dialog);
}

void enable_item_keeping_focus(HWND dialog, int id, bool enabled) {
    enable_keeping_focus(GetDlgItem(dialog, id), enabled);
}

}  // namespace orvelo::win32
