// The serial ports the page was granted, as serial_web.js lists them after each change.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <mutex>

#include "platform/devices/serial_port_inventory.h"
#include "platform/web/browser_devices.h"

namespace orvelo {

namespace {

struct Inventory {
    std::mutex mutex;
    std::vector<SerialPortEntry> ports;
    std::vector<SerialPortEntry> building;  // the list the main thread is making
};

Inventory& inventory() {
    static Inventory* all = new Inventory;  // the main thread may call in at exit
    return *all;
}

}  // namespace

bool list_serial_ports(std::vector<SerialPortEntry>& ports) {
    Inventory& inv = inventory();
    std::lock_guard lock(inv.mutex);
    ports = inv.ports;
    return true;
}

}  // namespace orvelo

extern "C" {

EMSCRIPTEN_KEEPALIVE void orvelo_serial_web_list_begin() {
    orvelo::inventory().building.clear();
}

// A port of a USB adapter is named with its USB identifiers, as the systems name it.
EMSCRIPTEN_KEEPALIVE void orvelo_serial_web_list_port(int32_t number, int32_t vendorId,
                                                      int32_t productId) {
    char name[64];
    if (vendorId >= 0 && productId >= 0)
        std::snprintf(name, sizeof name, "Serial port %d (USB %04x:%04x)", static_cast<int>(number),
                      static_cast<unsigned>(vendorId), static_cast<unsigned>(productId));
    else
        std::snprintf(name, sizeof name, "Serial port %d", static_cast<int>(number));
    orvelo::inventory().building.push_back({name, "webserial:" + std::to_string(number)});
}

EMSCRIPTEN_KEEPALIVE void orvelo_serial_web_list_end() {
    orvelo::Inventory& inv = orvelo::inventory();
    std::lock_guard lock(inv.mutex);
    inv.ports = inv.building;
}

}  // extern "C"

extern "C" void orvelo_serial_web_refresh(void (*then)(void*), void* context);

namespace orvelo::web {

void refresh_serial_ports(void (*then)(void* context), void* context) {
    orvelo_serial_web_refresh(then, context);
}

}  // namespace orvelo::web
