// Turning a control off without losing the keyboard. Windows (and Wine) take the focus away
// from a control when it is disabled and give it to nobody: Tab, Enter and Esc then reach no
// window until the user clicks. A control turned off for the busy state is very often the one
// just pressed, so the focus moves on first, as Tab would move it.
#pragma once

#include "win32/win32_common.h"

namespace orvelo::win32 {

// EnableWindow, but a control that holds the focus (itself or a child of it) hands it to the
// next enabled tab stop of its dialog before it is disabled; the dialog itself takes it when
// there is no other.
void enable_keeping_focus(HWND control, bool enabled);
// The same for the control `id` of `dialog`.
void enable_item_keeping_focus(HWND dialog, int id, bool enabled);

}  // namespace orvelo::win32
