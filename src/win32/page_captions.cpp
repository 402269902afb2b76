/*
 * Sets the text of each described control that has a caption and leaves the others as they are.
 */
#include "win32/page_captions.h"

namespace orvelo::win32 {

void set_page_captions(HWND page, const PageDescription& description) {
    for (const PageControlInfo& control : description.controls)
        if (has_caption(control)) set_item_text(page, control.id, control_caption(control));
}

}  // namespace orvelo::win32
