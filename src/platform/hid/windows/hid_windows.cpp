// HID on Windows: the HID device-interface class through SetupAPI, identifiers and strings from
// the HID library, report lengths from the capabilities (already counted with the report
// identifier byte), overlapped reads that Close ends, writes bounded by the caller's time-out.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_open_failures.h"
#include "platform/windows/win_text.h"

// After windows.h. mingw's HID header declares its functions without C linkage.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>

namespace orvelo {

namespace {

// The HID library's string calls take a buffer in bytes and give no length back.
constexpr ULONG kStringBytes = 256;

class DeviceInfoSet {
public:
    DeviceInfoSet() {
        HidD_GetHidGuid(&m_guid);
        m_set =
            SetupDiGetClassDevsW(&m_guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    }
    ~DeviceInfoSet() {
        if (m_set != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(m_set);
    }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;

    bool valid() const { return m_set != INVALID_HANDLE_VALUE; }

    // False when the enumeration has no more items.
    bool Interface(DWORD index, SP_DEVICE_INTERFACE_DATA& data) {
        data = SP_DEVICE_INTERFACE_DATA{};
        data.cbSize = sizeof data;
        return SetupDiEnumDeviceInterfaces(m_set, nullptr, &m_guid, index, &data) != 0;
    }

    // The device path of an interface: the detail record is sized by a first call.
    bool Path(SP_DEVICE_INTERFACE_DATA& data, std::wstring& path) {
        DWORD needed = 0;
        SetupDiGetDeviceInterfaceDetailW(m_set, &data, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) || needed > 64 * 1024) return false;
        std::vector<uint8_t> storage(needed + sizeof(wchar_t));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(m_set, &data, detail, needed, nullptr, nullptr))
            return false;
        path = detail->DevicePath;
        return true;
    }

private:
    GUID m_guid{};
    HDEVINFO m_set = INVALID_HANDLE_VALUE;
};

std::string read_string(HANDLE device, BOOLEAN(__stdcall* get)(HANDLE, PVOID, ULONG)) {
    wchar_t buffer[kStringBytes / sizeof(wchar_t) + 1] = {};
    if (!get(device, buffer, kStringBytes)) return {};
    buffer[kStringBytes / sizeof(wchar_t)] = L'\0';
    return win::narrow(buffer);
}

// Identifiers, strings and report lengths of an open interface; false when the attributes
// cannot be read.
bool describe(HANDLE device, HidInterfaceInfo& info) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(device, &attributes)) return false;
    info.vendorId = attributes.VendorID;
    info.productId = attributes.ProductID;
    info.manufacturer = read_string(device, HidD_GetManufacturerString);
    info.product = read_string(device, HidD_GetProductString);
    info.serialNumber = read_string(device, HidD_GetSerialNumberString);
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (HidD_GetPreparsedData(device, &preparsed)) {
        HIDP_CAPS caps{};
        if (HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS) {
            info.inputReportLength = caps.InputReportByteLength;
            info.outputReportLength = caps.OutputReportByteLength;
        }
        HidD_FreePreparsedData(preparsed);
    }
    return true;
}

// Opened only to be described: no access rights are needed for that, so keyboards and mice
// that the system holds are described too.
win::UniqueHandle open_for_query(const std::wstring& path) {
    return win::UniqueHandle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
}

class WindowsHidHandle final : public HidHandle {
public:
    WindowsHidHandle(win::UniqueHandle device, size_t inputLength, size_t outputLength)
        : m_device(std::move(device)),
          m_inputLength(inputLength),
          m_outputLength(outputLength),
          m_readEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_writeEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_closeEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    ~WindowsHidHandle() override { Close(); }

    bool ready() const { return m_readEvent && m_writeEvent && m_closeEvent; }

    size_t Read(uint8_t* buffer, size_t size) override {
        if (m_closed) return 0;
        // The system fills whole reports only: a shorter caller buffer is served from ours.
        std::vector<uint8_t> report(std::max<size_t>(m_inputLength, 1));
        OVERLAPPED ov{};
        ov.hEvent = m_readEvent.get();
        ResetEvent(ov.hEvent);
        DWORD got = 0;
        if (!ReadFile(m_device.get(), report.data(), static_cast<DWORD>(report.size()), &got,
                      &ov)) {
            if (GetLastError() != ERROR_IO_PENDING) return 0;
            if (!Finish(ov, INFINITE, got)) return 0;
        }
        const size_t n = std::min<size_t>(got, size);
        std::copy_n(report.begin(), n, buffer);
        return n;
    }

    bool Write(const uint8_t* data, size_t length, std::chrono::milliseconds timeout) override {
        if (m_closed || length == 0) return false;
        // The system takes exactly the output report length, identifier byte included.
        std::vector<uint8_t> report(m_outputLength > 0 ? m_outputLength : length, 0);
        std::copy_n(data, std::min(length, report.size()), report.begin());
        std::lock_guard lock(m_writeMutex);
        OVERLAPPED ov{};
        ov.hEvent = m_writeEvent.get();
        ResetEvent(ov.hEvent);
        DWORD written = 0;
        if (!WriteFile(m_device.get(), report.data(), static_cast<DWORD>(report.size()), &written,
                       &ov)) {
            if (GetLastError() != ERROR_IO_PENDING) return false;
            const auto ms = std::clamp<long long>(timeout.count(), 0, INFINITE - 1);
            if (!Finish(ov, static_cast<DWORD>(ms), written)) return false;
        }
        return written == report.size();
    }

    void Close() override {
        if (m_closed.exchange(true)) return;
        SetEvent(m_closeEvent.get());
        CancelIoEx(m_device.get(), nullptr);
    }

private:
    // Waits for an operation that was started, ending it early on Close or at the time-out;
    // an ended operation is cancelled and waited for, so that its buffer may go.
    bool Finish(OVERLAPPED& ov, DWORD timeoutMs, DWORD& moved) {
        HANDLE waits[2] = {ov.hEvent, m_closeEvent.get()};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
        if (woke != WAIT_OBJECT_0) CancelIoEx(m_device.get(), &ov);
        const bool ok = GetOverlappedResult(m_device.get(), &ov, &moved, TRUE) != 0;
        return ok && woke == WAIT_OBJECT_0;
    }

    win::UniqueHandle m_device;
    size_t m_inputLength;
    size_t m_outputLength;
    win::UniqueHandle m_readEvent;
    win::UniqueHandle m_writeEvent;
    win::UniqueHandle m_closeEvent;
    std::mutex m_writeMutex;
    std::atomic<bool> m_closed{false};
};

class WindowsHidBackend final : public HidBackend {
public:
    size_t CountInterfaces() override {
        DeviceInfoSet set;
        if (!set.valid()) return 0;
        SP_DEVICE_INTERFACE_DATA data;
        size_t count = 0;
        while (count < kMaxHidInterfaces && set.Interface(static_cast<DWORD>(count), data)) ++count;
        return count;
    }

    std::vector<HidInterfaceInfo> ListInterfaces() override {
        std::vector<HidInterfaceInfo> list;
        DeviceInfoSet set;
        if (!set.valid()) return list;
        SP_DEVICE_INTERFACE_DATA data;
        for (DWORD index = 0; index < kMaxHidInterfaces && set.Interface(index, data); ++index) {
            std::wstring path;
            if (!set.Path(data, path)) continue;
            HidInterfaceInfo info;
            info.path = win::narrow(path);
            win::UniqueHandle device = open_for_query(path);
            // Present but closed to us: listed without its details, as the other systems do.
            if (device) describe(device.get(), info);
            list.push_back(std::move(info));
        }
        return list;
    }

    HidOpenResult Open(const std::string& path, HidAccess access) override {
        HidOpenResult result;
        const std::wstring wide = win::widen(path);
        HidInterfaceInfo info;
        win::UniqueHandle query = open_for_query(wide);
        if (!query || !describe(query.get(), info)) {
            result.message = win::error_text(query ? ERROR_GEN_FAILURE : GetLastError());
            return result;  // gone, or not a HID interface: nothing to remember
        }
        const DWORD rights = access == HidAccess::Read ? GENERIC_READ : GENERIC_WRITE;
        win::UniqueHandle device(CreateFileW(wide.c_str(), rights,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
        if (!device) return Failed(path, GetLastError(), result);
        auto handle = std::make_shared<WindowsHidHandle>(std::move(device), info.inputReportLength,
                                                         info.outputReportLength);
        if (!handle->ready()) return Failed(path, GetLastError(), result);
        m_failures.Opened(path);
        result.handle = std::move(handle);
        return result;
    }

    std::vector<HidOpenFailure> OpenFailures() override {
        return m_failures.Present(ListInterfaces());
    }

private:
    // Windows refuses a HID interface that another program holds exclusively; there is no
    // access rule to offer as a fix.
    HidOpenResult& Failed(const std::string& path, DWORD error, HidOpenResult& result) {
        return m_failures.Failed(path, false, win::error_text(error), result);
    }

    HidOpenFailures m_failures;
};

}  // namespace

HidBackend& system_hid_backend() {
    static WindowsHidBackend backend;
    return backend;
}

}  // namespace orvelo
