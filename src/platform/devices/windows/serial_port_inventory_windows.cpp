// The serial ports that are present: every present device of setup class "Ports", by its
// friendly name ("USB Serial Port (COM12)"). The port's number is read from that name by the
// link's port discovery, so each entry's device path is left empty.
#include <cwctype>
#include <string>

#include "platform/devices/serial_port_inventory.h"
#include "platform/trace.h"
#include "platform/windows/win_text.h"

// After windows.h.
#include <setupapi.h>

namespace orvelo {

namespace {

bool registry_text(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property, std::wstring& text) {
    wchar_t buffer[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - sizeof(wchar_t), nullptr) ||
        type != REG_SZ)
        return false;
    text = buffer;
    return true;
}

bool equal_ignoring_case(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != L'\0'; ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return i == a.size() && b[i] == L'\0';
}

}  // namespace

bool list_serial_ports(std::vector<SerialPortEntry>& ports) {
    HDEVINFO set =
        SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        trace("SetupDiGetClassDevs Err:%d\r\n", static_cast<int>(GetLastError()));
        return false;
    }
    std::vector<SerialPortEntry> found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        std::wstring className, friendlyName;
        if (!registry_text(set, device, SPDRP_CLASS, className) ||
            !equal_ignoring_case(className, L"Ports"))
            continue;
        if (!registry_text(set, device, SPDRP_FRIENDLYNAME, friendlyName)) continue;
        found.push_back({win::narrow(friendlyName), std::string()});
    }
    SetupDiDestroyDeviceInfoList(set);
    ports = std::move(found);
    return true;
}

}  // namespace orvelo
