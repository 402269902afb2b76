// orvelo-cli list: the device's HID interfaces, whether each can be opened (and the fix when
// permission is missing), and the serial ports.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/link_session.h"
#include "link/hid_link.h"
#include "link/port_discovery.h"
#include "platform/console.h"
#include "platform/hid/hid_backend.h"
#include "sim/simulated_device.h"

namespace orvelo::cli {

namespace {

// Opens the interface as the link would (for writing and for reading) and says how it went.
std::string access_text(HidBackend& backend, const std::string& path, bool& permissionDenied) {
    // Declared outside the loop because the code after it reads the last attempt: either the first
    // failure or the successful Read open.
    HidOpenResult result;
    // Writing is tried before reading, and the first refusal ends the loop, so the message printed
    // belongs to the access that failed.
    for (HidAccess access : {HidAccess::Write, HidAccess::Read}) {
        result = backend.Open(path, access);
        if (!result.handle) break;
        result.handle->Close();
    }
    // The handle was already closed in the loop; its presence here only says that both opens
    // succeeded.
    if (result.handle) return "can be opened";
    permissionDenied = result.permissionDenied;
    return "cannot be opened: " + result.message;
}

void print_hid_devices(HidBackend& backend) {
    print_text(stdout, "HID devices %04x:%04x:\n", kDeviceVendorId, kDeviceProductId);
    int shown = 0;
    bool permissionDenied = false;
    for (const HidInterfaceInfo& info : backend.ListInterfaces()) {
        if (info.vendorId != kDeviceVendorId || info.productId != kDeviceProductId) continue;
        // Counted before the report lengths are compared, so a device that shows only an unused
        // interface does not also get the "none found" line.
        ++shown;
        const std::string serial = info.serialNumber.empty() ? "(none)" : info.serialNumber;
        print_text(stdout, "  %s  serial %s", info.path.c_str(), serial.c_str());
        if (!info.product.empty()) print_text(stdout, "  \"%s\"", info.product.c_str());
        // Both lengths must match the link's report length. An interface that differs in either
        // one is listed but not opened.
        if (info.inputReportLength != HidLink::kReportLength ||
            info.outputReportLength != HidLink::kReportLength) {
            // Another interface of a composite device: the link does not use it.
            print_text(stdout, "  other interface (reports of %u and %u bytes), not used\n",
                       info.inputReportLength, info.outputReportLength);
            continue;
        }
        print_text(stdout, "  %s\n", access_text(backend, info.path, permissionDenied).c_str());
    }
    if (shown == 0) print_text(stdout, "  none found (is the device plugged in?)\n");
    // The fix is printed once below the whole list, not under each interface, and is left out when
    // its text is empty.
    const std::string fix = permissionDenied ? device_access_line() : std::string();
    if (!fix.empty()) print_text(stdout, "  %s\n", fix.c_str());
}

int print_serial_ports() {
    print_text(stdout, "Serial ports:\n");
    PortList ports;
    // A failed enumeration makes the command fail, while an empty list is a normal answer and
    // still returns kExitOk.
    if (!EnumeratePorts(ports)) {
        print_text(stdout, "  cannot be listed: the system's device list is not readable\n");
        return kExitFailed;
    }
    for (const PortEntry& port : ports.entries)
        print_text(stdout, "  %-14s %s\n", port.path.c_str(), port.name.c_str());
    if (ports.entries.empty()) print_text(stdout, "  none found\n");
    const std::string note = left_out_diagnostic(ports);
    if (!note.empty()) print_text(stdout, "  (%s)\n", note.c_str());
    return kExitOk;
}

}  // namespace

// With --simulate-device the virtual backend is chosen before hid_backend() is asked for, and the
// simulated device is held in a local of the whole function so that it outlives the listing. The
// exit status comes from the serial ports alone: finding no HID device does not fail the command.
int cmd_list(const GlobalOptions& options, const Args& args) {
    if (!args.empty()) return usage_error("list takes no arguments");
    std::unique_ptr<sim::SimulatedDevice> simulated;
    if (options.simulate) {
        use_virtual_hid_backend();
        simulated = sim::attach_simulated_device();
    }
    print_hid_devices(hid_backend());
    return print_serial_ports();
}

}  // namespace orvelo::cli
