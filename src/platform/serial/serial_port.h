// The serial backend: a raw termios port with the few operations the link needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvelo {

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for exclusive use (no second open, by us or another program).
    // On failure returns false and leaves the OS error in error().
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // Raw mode, `byteSize` data bits, stop bits 1 or 2, parity 0 none / 1 odd / 2 even,
    // no flow control, RTS cleared. False when the driver refuses.
    bool Configure(int baud, int byteSize, int stopBits, int parity);
    // Whatever has arrived, up to `size` bytes, without waiting; 0 for none or on error.
    size_t Read(uint8_t* buffer, size_t size);
    // Waits up to `timeoutMs` for bytes to read. False on time-out or a port that is gone.
    bool WaitReadable(int timeoutMs);
    // Writes all bytes, waiting for room at most `timeoutMs`. Bytes written before a time-out
    // stay written. False when nothing could be written at all.
    bool Write(const uint8_t* data, size_t size, int timeoutMs);
    // Waits until written bytes have left the computer.
    void Drain();
    bool Purge();
    bool PurgeInput();
    void ClearDtr();
    void Close();

    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// A sentence for an open failure: "no such device", "permission denied", ...
std::string serial_error_text(int error);

}  // namespace orvelo
