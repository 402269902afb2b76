/*
 * Asks udev for all tty devices, drops those with no real hardware behind them, and lists the rest
 * under a readable name joined to their device node. The list is built aside and replaces the
 * caller's only at the end, so a failed enumeration leaves `ports` as it was.
 */
#include "platform/devices/serial_port_inventory.h"

#include <cstring>

#include "platform/linux/udev_ptr.h"
#include "platform/linux/udev_text.h"

namespace orvelo {

namespace {

std::string text_or_empty(const char* s) {
    return s != nullptr ? s : "";
}

// The legacy serial driver registers ports that may not exist at all under one platform
// device; only ports with a device of their own are real.
bool has_real_parent(udev_device* tty) {
    // The parent is borrowed from `tty` and must not be released here, hence the plain pointer.
    udev_device* parent = udev_device_get_parent(tty);
    // Virtual consoles, for example, have no parent device.
    if (parent == nullptr) return false;
    // A UART the driver probed and did not find reports type 0 (unknown).
    const char* type = udev_device_get_sysattr_value(tty, "type");
    // A tty without this attribute is not rejected here; its parent's name decides.
    if (type != nullptr && std::strcmp(type, "0") == 0) return false;
    const char* sysname = udev_device_get_sysname(parent);
    return sysname == nullptr || std::strcmp(sysname, "serial8250") != 0;
}

// The first name present wins: the hardware database's, the device's own with its escapes decoded,
// the USB parent's product text, then ID_MODEL, in which udev has replaced spaces and unusual
// characters. The fixed text at the end means a port is listed even when nothing names it.
std::string model_name(udev_device* tty) {
    const char* fromDatabase = udev_device_get_property_value(tty, "ID_MODEL_FROM_DATABASE");
    if (fromDatabase != nullptr) return fromDatabase;
    const char* encoded = udev_device_get_property_value(tty, "ID_MODEL_ENC");
    if (encoded != nullptr) return decode_udev_escapes(encoded);
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device")) {
        const char* product = udev_device_get_sysattr_value(usb, "product");
        if (product != nullptr) return product;
    }
    const char* model = udev_device_get_property_value(tty, "ID_MODEL");
    if (model != nullptr) return model;
    return "Serial port";
}

}  // namespace

bool list_serial_ports(std::vector<SerialPortEntry>& ports) {
    UdevPtr context(udev_new());
    if (!context) return false;
    UdevEnumeratePtr enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "tty") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return false;
    std::vector<SerialPortEntry> found;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        UdevDevicePtr tty(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        // A device unplugged since the scan yields null here and is passed over.
        if (!tty || !has_real_parent(tty.get())) continue;
        const std::string node = text_or_empty(udev_device_get_devnode(tty.get()));
        // Without a node there is no path to open, so the entry would be useless.
        if (node.empty()) continue;
        found.push_back({model_name(tty.get()) + " (" + node + ")", node});
    }
    ports = std::move(found);
    return true;
}

}  // namespace orvelo
