// Plays the host over the virtual HID bus: the device reached through the backend's interface
// list and read and write handles, as the HID link reaches hardware.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "platform/hid/hid_backend.h"
#include "sim_test_util.h"

namespace orvelo::sim::test {

class HidHost {
public:
    explicit HidHost(const std::string& serial) {
        for (const HidInterfaceInfo& info : virtual_hid_backend().ListInterfaces()) {
            if (info.serialNumber == serial) m_info = info;
        }
        m_writer = virtual_hid_backend().Open(m_info.path, HidAccess::Write).handle;
        m_reader = virtual_hid_backend().Open(m_info.path, HidAccess::Read).handle;
    }
    ~HidHost() {
        if (m_reader) m_reader->Close();
    }
    const HidInterfaceInfo& info() const { return m_info; }
    bool ok() const { return m_writer && m_reader; }

    // As the host sends a frame: 64-byte pieces, each behind report identifier 0.
    bool Send(uint8_t command, const Bytes& payload) {
        Bytes frame = EncodeHostFrame(command, payload);
        for (size_t at = 0; at < frame.size(); at += 64) {
            uint8_t report[65] = {};
            std::copy_n(frame.begin() + static_cast<ptrdiff_t>(at),
                        std::min<size_t>(64, frame.size() - at), report + 1);
            if (!m_writer->Write(report, sizeof report, std::chrono::milliseconds(1000)))
                return false;
        }
        return true;
    }

    // One input report; empty when the device is gone.
    Bytes Receive() {
        uint8_t report[65];
        size_t n = m_reader->Read(report, sizeof report);
        return Bytes(report, report + n);
    }

private:
    HidInterfaceInfo m_info;
    std::shared_ptr<HidHandle> m_writer, m_reader;
};

}  // namespace orvelo::sim::test
