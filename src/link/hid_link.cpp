#include "link/hid_link.h"

#include <cstring>
#include <functional>
#include <utility>

#include "platform/event.h"
#include "platform/trace.h"
#include "platform/ui_loop.h"

namespace orvelo {

namespace {

constexpr uint16_t kFallbackVendorId = 0x2A76;
constexpr uint16_t kFallbackProductId = 0x7523;
constexpr const wchar_t* kFallbackName = L"QX-540T";
// Nine ticks of 15 ms between two looks at the interfaces. The monitor sleeps through them at
// once instead of waking at every tick: a wake-up costs the process some CPU, and Stop wakes it.
constexpr auto kLookPeriod = std::chrono::milliseconds(9 * 15);
constexpr size_t kConnectPayload = HidLink::kKeySlots * 4;

// Guards the pointer only; the object itself is shared with callers still inside a write.
std::mutex g_hidLinkMutex;
std::shared_ptr<HidLink> g_hidLink;
std::atomic<WindowHandle> g_hidNotifyWindow{0};

std::shared_ptr<HidLink> current_link() {
    std::lock_guard lock(g_hidLinkMutex);
    return g_hidLink;
}

// Waits without a limit, in slices, so that a UI thread keeps serving records meanwhile.
void wait_until(const std::function<bool()>& pred) {
    while (!wait_pumping(pred, std::chrono::milliseconds(1000))) {
    }
}

uint8_t hex_value(uint16_t unit) {
    const auto c = static_cast<uint8_t>(unit);
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

// The first `count` UTF-16 code units of a UTF-8 string; a malformed byte becomes U+FFFD.
std::u16string utf16_prefix(std::string_view text, size_t count) {
    std::u16string units;
    size_t i = 0;
    while (i < text.size() && units.size() < count) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        uint32_t cp = extra == 0   ? lead
                      : extra == 1 ? lead & 0x1Fu
                      : extra == 2 ? lead & 0x0Fu
                                   : lead & 0x07u;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            cp = cp << 6 | (next & 0x3Fu);
        }
        if (!ok) {
            units.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    units.resize(std::min(units.size(), count));
    return units;
}

}  // namespace

uint32_t hid_device_key(std::string_view serialNumber, unsigned taken) {
    std::u16string chars = utf16_prefix(serialNumber, 8);
    // A short or missing serial number is padded, so the same device gets the same key on
    // every pass instead of whatever an earlier string left behind.
    chars.resize(8, u'0');
    chars[0] = static_cast<char16_t>("0123456789ABCDEF"[(taken + 1) & 0xF]);
    uint32_t key = 0;
    for (char16_t c : chars) key = key << 4 | hex_value(c);
    // Only the sixteenth device can come out 0 (digit '0', nothing else readable); 0 would
    // look like a free slot.
    return key != 0 ? key : 0x0FFFFFFF;
}

const HidLink* hid_link_object() {
    return current_link().get();
}

int hid_link_enable(WindowHandle window, uint8_t enable, uint16_t vendorId, uint16_t productId,
                    const wchar_t* name, std::chrono::milliseconds writeTimeout) {
    g_hidNotifyWindow.store(window);
    std::shared_ptr<HidLink> ending;
    {
        std::lock_guard lock(g_hidLinkMutex);
        if (enable != 0) {
            if (!g_hidLink)
                g_hidLink = std::make_shared<HidLink>(vendorId, productId, name, writeTimeout);
            return 0;
        }
        ending.swap(g_hidLink);
    }
    // Stopped outside the lock: a writer may be looking the link up meanwhile.
    if (ending) ending->Stop();
    return 0;
}

int hid_link_write(uint8_t device, uint8_t length, const uint8_t* data) {
    // The report holds 64 data bytes; a longer request would overrun it.
    if (length == 0 || length > HidLink::kReportLength - 1 || data == nullptr) return 0;
    std::shared_ptr<HidLink> link = current_link();
    if (!link) return 0;
    const uint8_t slot = link->FindSlot(static_cast<uint8_t>(device + 1));
    if (slot >= HidLink::kKeySlots) return 0;
    return link->WriteReport(length, slot, data) ? 1 : 0;
}

HidLink::HidLink(uint16_t vendorId, uint16_t productId, const wchar_t* name,
                 std::chrono::milliseconds writeTimeout)
    : m_vendorId(vendorId != 0 ? vendorId : kFallbackVendorId),
      m_productId(productId != 0 ? productId : kFallbackProductId),
      m_writeTimeout(writeTimeout),
      m_name(name != nullptr ? name : kFallbackName) {
    m_monitorThread = std::thread([this] { MonitorLoop(); });
}

HidLink::~HidLink() {
    Stop();
}

void HidLink::Stop() {
    if (m_stopped) return;
    m_stopped = true;
    m_stopFlag.fetch_or(1);
    m_monitorWake.Set();
    wait_until([this] { return m_monitorEnded.load(); });
    if (m_monitorThread.joinable()) m_monitorThread.join();
    ForgetDevices(false);
    for (auto& reader : m_readers) {
        if (reader.joinable()) reader.join();
    }
}

size_t HidLink::CountHidInterfaces() {
    return std::min(hid_backend().CountInterfaces(), kMaxHidInterfaces);
}

void HidLink::MonitorLoop() {
    // The first look comes at once: a device already plugged in is taken when the link
    // starts, not a monitor period later. Then the monitor keeps its rhythm.
    size_t lastCount = 0;
    for (;;) {
        const size_t count = CountHidInterfaces();
        if (count != lastCount) {
            lastCount = count;
            m_passRequested.store(false);
            if (count != 0) {
                Enumerate();
            } else {
                ForgetDevices(false);
                const uint8_t none[kConnectPayload] = {};
                Notify(HID_NOTIFY_CONNECT, none, sizeof none);
            }
        } else if (m_passRequested.exchange(false) && count != 0) {
            Enumerate();
        }
        if (m_stopFlag.load() & 1) break;
        m_monitorSleeps.fetch_add(1);
        m_monitorWake.Wait(kLookPeriod);
        if (m_stopFlag.load() & 1) break;
    }
    m_stopFlag.fetch_and(static_cast<uint8_t>(~1u));
    m_monitorEnded.store(true);
}

bool HidLink::Matches(const HidInterfaceInfo& info) const {
    return info.vendorId == m_vendorId && info.productId == m_productId &&
           info.inputReportLength == kReportLength && info.outputReportLength == kReportLength;
}

void HidLink::Enumerate() {
    {
        std::lock_guard lock(m_slotMutex);
        m_seen.fill(0);
    }
    std::array<uint32_t, kKeySlots> list{};
    unsigned taken = 0;
    for (const HidInterfaceInfo& info : hid_backend().ListInterfaces()) {
        m_devicePath = info.path;
        if (!Matches(info)) continue;
        if (taken == kHandleSlots) {
            // %u, not %zu: the C runtime older Windows ships does not know z.
            trace("HID: more than %u devices, %s left out\r\n", static_cast<unsigned>(kHandleSlots),
                  info.path.c_str());
            continue;
        }
        uint32_t key = 0;
        if (TakeInterface(info, taken, key)) list[++taken] = key;
    }
    ForgetDevices(true);
    list[0] = taken;
    uint8_t payload[kConnectPayload];
    {
        std::lock_guard lock(m_slotMutex);
        m_deviceList = list;
    }
    for (size_t i = 0; i < kKeySlots; ++i) {
        payload[i * 4] = static_cast<uint8_t>(list[i]);
        payload[i * 4 + 1] = static_cast<uint8_t>(list[i] >> 8);
        payload[i * 4 + 2] = static_cast<uint8_t>(list[i] >> 16);
        payload[i * 4 + 3] = static_cast<uint8_t>(list[i] >> 24);
    }
    Notify(HID_NOTIFY_CONNECT, payload, sizeof payload);
}

bool HidLink::TakeInterface(const HidInterfaceInfo& info, unsigned taken, uint32_t& key) {
    HidOpenResult write = hid_backend().Open(info.path, HidAccess::Write);
    if (!write.handle) return false;
    key = hid_device_key(info.serialNumber, taken);
    const uint8_t mark = RegisterKey(key);
    if (mark == kNoSlot) {
        write.handle->Close();
        return false;
    }
    const auto slot = static_cast<uint8_t>(mark & ~kAlreadyRegistered);
    if ((mark & kAlreadyRegistered) != 0 && m_readerRunning[slot].load()) {
        // The device is still served by its reader: keep it, and the handle just opened
        // has no owner, so it goes.
        write.handle->Close();
        return true;
    }
    HidOpenResult read = hid_backend().Open(info.path, HidAccess::Read);
    StartReader(slot, std::move(write.handle), std::move(read.handle));
    return true;
}

void HidLink::StartReader(uint8_t slot, std::shared_ptr<HidHandle> write,
                          std::shared_ptr<HidHandle> read) {
    // A reader that ended on its own is finished but not yet joined.
    if (m_readers[slot].joinable()) m_readers[slot].join();
    std::shared_ptr<HidHandle> oldWrite, oldRead;
    {
        std::lock_guard lock(m_slotMutex);
        oldWrite = std::exchange(m_writeHandles[slot], std::move(write));
        oldRead = std::exchange(m_readHandles[slot], std::move(read));
    }
    if (oldWrite) oldWrite->Close();
    if (oldRead) oldRead->Close();
    m_readerRunning[slot].store(true);
    m_readers[slot] = std::thread([this, slot] { ReadLoop(slot); });
}

uint8_t HidLink::RegisterKey(uint32_t key) {
    std::lock_guard lock(m_slotMutex);
    for (size_t s = 0; s < kKeySlots; ++s) {
        if (m_keys[s] == key) {
            m_seen[s] = 1;
            return static_cast<uint8_t>(s | kAlreadyRegistered);
        }
    }
    // Only slots with handle room are handed out: a device without handles could not be
    // served, so a seventeenth device is refused instead.
    for (size_t s = 0; s < kHandleSlots; ++s) {
        if (m_keys[s] == 0) {
            m_keys[s] = key;
            m_seen[s] = 1;
            return static_cast<uint8_t>(s);
        }
    }
    return kNoSlot;
}

uint8_t HidLink::FindSlot(uint8_t position) {
    std::lock_guard lock(m_slotMutex);
    if (position >= kKeySlots || m_deviceList[position] == 0) return kNoSlot;
    for (size_t s = 0; s < kKeySlots; ++s) {
        if (m_keys[s] == m_deviceList[position]) return static_cast<uint8_t>(s);
    }
    return kNoSlot;
}

void HidLink::ForgetDevices(bool keepSeen) {
    for (uint8_t s = 0; s < kKeySlots; ++s) {
        std::shared_ptr<HidHandle> write, read;
        {
            std::lock_guard lock(m_slotMutex);
            if (m_keys[s] == 0 || (keepSeen && m_seen[s] != 0)) continue;
            // The key goes first, so that the reader whose read the close ends knows it
            // was forgotten.
            m_keys[s] = 0;
            if (s >= kHandleSlots) continue;
            write = std::exchange(m_writeHandles[s], nullptr);
            read = std::exchange(m_readHandles[s], nullptr);
        }
        if (write) write->Close();
        if (read) read->Close();
        EndReader(s);
    }
}

void HidLink::EndReader(uint8_t slot) {
    wait_until([this, slot] { return !m_readerRunning[slot].load(); });
    if (m_readers[slot].joinable()) m_readers[slot].join();
}

void HidLink::ReadLoop(uint8_t slot) {
    std::shared_ptr<HidHandle> handle;
    {
        std::lock_guard lock(m_slotMutex);
        handle = m_readHandles[slot];
    }
    bool readFailed = false;
    uint8_t buffer[128];
    while (handle) {
        const size_t n = handle->Read(buffer, sizeof buffer);
        {
            std::lock_guard lock(m_slotMutex);
            if (m_keys[slot] == 0) break;
        }
        if (n == kReportLength) {
            static_assert(kHidDataReportBytes == kReportLength - 1);
            uint8_t payload[kHidDataPayload] = {slot, 0, 0, 0};
            std::memcpy(payload + kHidDataReportOffset, buffer + 1, kHidDataReportBytes);
            Notify(HID_NOTIFY_DATA, payload, sizeof payload);
        } else if (n == 0) {
            readFailed = true;
            break;
        }
    }
    std::shared_ptr<HidHandle> write, read;
    {
        std::lock_guard lock(m_slotMutex);
        // A forgotten device's handles were taken and closed by ForgetDevices already.
        if (m_keys[slot] != 0) {
            write = std::exchange(m_writeHandles[slot], nullptr);
            read = std::exchange(m_readHandles[slot], nullptr);
            if (readFailed) m_passRequested.store(true);
        }
    }
    if (write) write->Close();
    if (read) read->Close();
    m_readerRunning[slot].store(false);
}

bool HidLink::WriteReport(uint8_t length, uint8_t slot, const uint8_t* data) {
    if (slot >= kHandleSlots || length > kReportLength - 1) return false;
    std::shared_ptr<HidHandle> handle;
    {
        std::lock_guard lock(m_slotMutex);
        handle = m_writeHandles[slot];
    }
    if (!handle) return false;
    std::lock_guard lock(m_writeMutex);
    m_report[0] = 0;
    std::memcpy(m_report.data() + 1, data, length);
    std::memset(m_report.data() + 1 + length, 0, kReportLength - 1 - length);
    // Bounded, so that a device that stopped taking reports cannot freeze the UI thread.
    if (handle->Write(m_report.data(), m_report.size(), m_writeTimeout)) return true;
    m_lostReports++;
    return false;
}

void HidLink::Notify(uint32_t code, const void* payload, uint16_t length) {
    notify_main_window(g_hidNotifyWindow.load(), code, payload, length);
}

}  // namespace orvelo
