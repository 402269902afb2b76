// The serial backend: a raw port with the few operations the link needs; termios on POSIX
// systems, the communications functions on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvelo {

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for exclusive use (no second open, by us or another program).
    // On Windows "COM12" and "\\.\COM12" both name port 12. On failure returns false and
    // leaves the reason in ErrorText().
    bool Open(const std::string& path);
    bool IsOpen() const;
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
    // False when the line refused (a pseudo-terminal has no modem lines).
    bool ClearDtr();
    void Close();

    // Why the last open failed, in words: "no such device", "in use by another program", ...
    const std::string& ErrorText() const { return m_errorText; }

private:
    struct Native;  // the system's handle and what goes with it
    std::unique_ptr<Native> m_native;
    std::string m_errorText;
};

}  // namespace orvelo
