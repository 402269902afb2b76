#include "link/hid_link.h"

namespace orvelo {

// Placeholder until the HID transport lands: no device is ever taken.
int hid_link_enable(WindowHandle, uint8_t, uint16_t, uint16_t, const wchar_t*) {
    return 0;
}
int hid_link_write(uint8_t, uint8_t, const uint8_t*) {
    return 0;
}

}  // namespace orvelo
