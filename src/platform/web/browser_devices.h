// What the page's front end asks of the browser's devices, on the main thread: look again at
// the HID devices and serial ports the page may use (after the user granted one in a click),
// which the backends then list, open and report as arrivals.
#pragma once

namespace orvelo::web {

// Opens every granted HID device of ours not yet open and lists it; listens for the browser's
// connect and disconnect events from the first call on.
void refresh_hid_devices();
// Lists the granted serial ports; `then` runs on the main thread once the list is up to date.
void refresh_serial_ports(void (*then)(void* context), void* context);

// The device arrival watchers: a device or port arrived or left (called by the backends).
void report_device_change(bool arrival);

}  // namespace orvelo::web
