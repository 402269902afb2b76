// The HID link: finds the device among the HID interfaces, reads its input reports on
// threads of its own and reports to the notification window; two plain entries.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "link/link_timeouts.h"
#include "platform/event.h"
#include "platform/hid/hid_backend.h"
#include "platform/notify.h"

namespace orvelo {

constexpr uint16_t kDeviceVendorId = 0x1EA7;
constexpr uint16_t kDeviceProductId = 0x005A;

// The records the link sends to its notification window: the devices it has taken, and each
// input report as it arrives.
constexpr uint32_t HID_NOTIFY_CONNECT = 0x100000E;
constexpr uint32_t HID_NOTIFY_DATA = 0x100000F;

// The payload of a HID_NOTIFY_DATA record: the device's slot, three zero bytes, then the 64
// data bytes of one input report (its report-identifier byte left out).
constexpr size_t kHidDataReportOffset = 4;
constexpr size_t kHidDataReportBytes = 64;
constexpr size_t kHidDataPayload = kHidDataReportOffset + kHidDataReportBytes;

// Stores the notification window; enable != 0 creates the one HidLink (kept if it exists),
// enable == 0 stops and destroys it. Returns 0. `writeTimeout` bounds each report write of a
// link created here.
int hid_link_enable(WindowHandle window, uint8_t enable, uint16_t vendorId, uint16_t productId,
                    const wchar_t* name,
                    std::chrono::milliseconds writeTimeout = LinkTimeouts{}.reportWrite);
// Writes one output report of `length` (1..64) data bytes to the device listed at `device`.
// 1 when the device took it; 0 when nothing was written (no link, no such device, a failed
// or timed-out write), so that the frame's sender can tell.
int hid_link_write(uint8_t device, uint8_t length, const uint8_t* data);

class HidLink;
// The one object while enabled, else null. The pointer is for identity checks only.
const HidLink* hid_link_object();

// Key of a device: its serial number with the first character replaced by the hexadecimal
// digit of taken + 1 (`taken` = devices already taken in this pass), padded with '0' to eight
// characters; the low bytes of those eight UTF-16 characters read as hex digits (anything
// else counts 0), first most significant. Never 0, which marks a free slot.
uint32_t hid_device_key(std::string_view serialNumber, unsigned taken);

class HidLink {
public:
    static constexpr size_t kKeySlots = 32;
    static constexpr size_t kHandleSlots = 16;
    static constexpr uint8_t kNoSlot = kKeySlots;
    static constexpr uint8_t kAlreadyRegistered = 0x80;
    static constexpr size_t kReportLength = 65;

    HidLink(uint16_t vendorId, uint16_t productId, const wchar_t* name,
            std::chrono::milliseconds writeTimeout = LinkTimeouts{}.reportWrite);
    ~HidLink();
    HidLink(const HidLink&) = delete;
    HidLink& operator=(const HidLink&) = delete;

    // Ends the monitor and every reader and closes every handle. Safe to call twice; on the
    // UI thread it keeps serving records while it waits.
    void Stop();

    size_t CountHidInterfaces();
    void Enumerate();
    uint8_t RegisterKey(uint32_t key);
    uint8_t FindSlot(uint8_t position);
    void ForgetDevices(bool keepSeen);
    // True when the report was written within the bound.
    bool WriteReport(uint8_t length, uint8_t slot, const uint8_t* data);
    void Notify(uint32_t code, const void* payload, uint16_t length);

    // Reports given up because the device did not take them in time or the write failed.
    uint64_t LostReports() const { return m_lostReports.load(); }
    // Pauses the monitor has made between its looks at the interfaces so far.
    uint64_t MonitorSleeps() const { return m_monitorSleeps.load(); }

private:
    void MonitorLoop();
    void ReadLoop(uint8_t slot);
    // Takes one matching interface in a pass; false when it was not taken.
    bool TakeInterface(const HidInterfaceInfo& info, unsigned taken, uint32_t& key);
    void StartReader(uint8_t slot, std::shared_ptr<HidHandle> write,
                     std::shared_ptr<HidHandle> read);
    void EndReader(uint8_t slot);
    bool Matches(const HidInterfaceInfo& info) const;

    // Output report and the lock that keeps it to one writer at a time.
    std::mutex m_writeMutex;
    std::array<uint8_t, kReportLength> m_report{};

    // Slot tables. Changed by the monitor, read by readers and writers; never held while
    // waiting for a reader, a write or the UI thread.
    std::mutex m_slotMutex;
    std::array<uint32_t, kKeySlots> m_keys{};
    std::array<uint32_t, kKeySlots> m_deviceList{};
    std::array<uint8_t, kKeySlots> m_seen{};
    std::array<std::shared_ptr<HidHandle>, kHandleSlots> m_writeHandles;
    std::array<std::shared_ptr<HidHandle>, kHandleSlots> m_readHandles;

    // Reader threads: started and joined by the monitor (or by Stop once it has ended).
    std::array<std::thread, kHandleSlots> m_readers;
    std::array<std::atomic<bool>, kHandleSlots> m_readerRunning{};

    uint16_t m_vendorId;
    uint16_t m_productId;
    std::chrono::milliseconds m_writeTimeout;
    std::wstring m_name;
    std::atomic<uint8_t> m_stopFlag{0};
    AutoResetEvent m_monitorWake;  // set by Stop, so that the monitor need not finish its pause
    std::atomic<bool> m_monitorEnded{false};
    // Set by a reader whose read failed while its device stayed listed: the monitor then runs
    // a pass at its next look even though the interface count did not change.
    std::atomic<bool> m_passRequested{false};
    std::atomic<uint64_t> m_lostReports{0};
    std::atomic<uint64_t> m_monitorSleeps{0};
    std::string m_devicePath;
    std::thread m_monitorThread;
    bool m_stopped = false;  // touched only by the thread that stops the link
};

}  // namespace orvelo
