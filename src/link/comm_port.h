// The serial half of the device link: opens a port for exclusive use at a baud rate, 8N1,
// and moves raw bytes; it knows nothing of frames.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/serial/serial_port.h"

namespace orvelo {

class CCommPort {
public:
    CCommPort() = default;
    virtual ~CCommPort();

    // OpenByName, then 8 data bits, 1 stop bit, no parity at `baud`. 1 opened, 0 failed.
    // The open counts even when the line settings are refused, as the driver keeps its own.
    int Open(const std::string& path, int baud);
    int OpenByName(const std::string& name);
    void Configure(int baud, int byteSize, int stopBits, int parity);
    // 0 closed, -1 the port was not open. Bytes already handed to Write leave first.
    int Close();
    // Zeroes the first `size` bytes, then takes whatever has arrived; never waits.
    int Read(uint8_t* buffer, int size);
    // 0 written (or cut short by the write time-out), -1 failed at once.
    int Write(const uint8_t* data, int size);
    int IsOpen() const;
    int Purge();
    // Waits up to `timeoutMs` for something to read, so that readers need not spin.
    bool WaitReadable(int timeoutMs);

    // Why the last open failed, in words.
    std::string LastErrorText() const;

private:
    mutable std::mutex m_io;  // Close on the UI thread must not pull the port from a reader
    SerialPort m_hPort;
};

}  // namespace orvelo
