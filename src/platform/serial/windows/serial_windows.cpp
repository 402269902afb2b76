// The serial port on the Win32 communications functions: overlapped I/O on an exclusive
// handle, reads that return at once with what the driver holds.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

#include "platform/serial/serial_port.h"
#include "platform/windows/win_text.h"

namespace orvelo {

namespace {

// "COM12" is only a name the system resolves for ports 1 to 9; the device namespace form
// reaches every port. Any other name is passed on as given.
std::string device_name(const std::string& name) {
    if (name.size() < 4 || name.size() > 6) return name;
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.compare(0, 3, "COM") != 0) return name;
    if (!std::all_of(upper.begin() + 3, upper.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return name;
    return std::stoi(upper.substr(3)) < 10 ? upper : "\\\\.\\" + upper;
}

std::string open_error_text(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "no such device";
        // Windows answers "access denied" for a port another program holds.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return "in use by another program, or access denied";
        default:
            return win::error_text(code);
    }
}

constexpr DWORD kQueueBytes = 1024;
constexpr DWORD kReadWaitMs = 20;
constexpr DWORD kCancelWaitMs = 1000;
// Waits for an overlapped operation that was started, at most `timeoutMs`; an operation still
// running then is cancelled, and the cancellation is waited for a bounded time too. Returns the
// bytes it moved.
DWORD finish_overlapped(HANDLE port, OVERLAPPED& ov, DWORD timeoutMs) {
    DWORD moved = 0;
    if (WaitForSingleObject(ov.hEvent, timeoutMs) != WAIT_OBJECT_0) {
        CancelIoEx(port, &ov);
        WaitForSingleObject(ov.hEvent, kCancelWaitMs);
    }
    if (!GetOverlappedResult(port, &ov, &moved, FALSE)) {
        DWORD errors = 0;
        ClearCommError(port, &errors, nullptr);
    }
    return moved;
}

constexpr auto kDrainLimit = std::chrono::seconds(2);

}  // namespace

struct SerialPort::Native {
    win::UniqueHandle port;
    win::UniqueHandle readEvent;  // manual reset, as the overlapped records want
    win::UniqueHandle writeEvent;
    OVERLAPPED ovRead{};
    OVERLAPPED ovWrite{};
};

SerialPort::SerialPort() : m_native(std::make_unique<Native>()) {}

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::IsOpen() const {
    return static_cast<bool>(m_native->port);
}

bool SerialPort::Open(const std::string& path) {
    Close();
    const std::wstring name = win::widen(device_name(path));
    // No sharing: the port is ours alone until it is closed.
    win::UniqueHandle port(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
    if (!port) {
        m_errorText = open_error_text(GetLastError());
        return false;
    }
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!GetCommState(port.get(), &probe)) {
        m_errorText = "not a serial port";
        return false;
    }
    win::UniqueHandle readEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    win::UniqueHandle writeEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!readEvent || !writeEvent) {
        m_errorText = win::error_text(GetLastError());
        return false;
    }
    Native& n = *m_native;
    n.port = std::move(port);
    n.readEvent = std::move(readEvent);
    n.writeEvent = std::move(writeEvent);
    n.ovRead = OVERLAPPED{};
    n.ovRead.hEvent = n.readEvent.get();
    n.ovWrite = OVERLAPPED{};
    n.ovWrite.hEvent = n.writeEvent.get();
    m_errorText.clear();
    return true;
}

bool SerialPort::Configure(int baud, int byteSize, int stopBits, int parity) {
    if (!IsOpen()) return false;
    HANDLE port = m_native->port.get();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = static_cast<BYTE>(byteSize);
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (stopBits == 1) dcb.StopBits = ONESTOPBIT;
    if (stopBits == 2) dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = 1;
    dcb.Parity = static_cast<BYTE>(parity);
    dcb.fParity = parity != 0 ? 1 : 0;
    // Flow control off, as on the other systems: the device speaks without handshakes.
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDsrSensitivity = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    if (!SetCommState(port, &dcb)) return false;
    SetCommMask(port, EV_RXCHAR);
    SetupComm(port, kQueueBytes, kQueueBytes);
    COMMTIMEOUTS timeouts{};
    GetCommTimeouts(port, &timeouts);
    // A read returns at once with what the driver holds, possibly nothing.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 10;
    timeouts.WriteTotalTimeoutConstant = 10;
    return SetCommTimeouts(port, &timeouts) != 0;
}

size_t SerialPort::Read(uint8_t* buffer, size_t size) {
    if (!IsOpen() || size == 0) return 0;
    Native& n = *m_native;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(n.port.get(), &errors, &status)) return 0;
    // Only what the driver already holds is asked for. With the port's read time-outs a read
    // returns at once anyway; but some drivers (Wine's on a pseudo-terminal) keep an overlapped
    // read pending until data comes, and the caller must never wait here.
    if (status.cbInQue == 0) return 0;
    DWORD got = 0;
    ResetEvent(n.readEvent.get());
    const DWORD want = static_cast<DWORD>(std::min<size_t>({size, status.cbInQue, MAXDWORD}));
    if (ReadFile(n.port.get(), buffer, want, &got, &n.ovRead)) return got;
    if (GetLastError() == ERROR_IO_PENDING)
        return finish_overlapped(n.port.get(), n.ovRead, kReadWaitMs);
    ClearCommError(n.port.get(), &errors, nullptr);
    return 0;
}

bool SerialPort::WaitReadable(int timeoutMs) {
    if (!IsOpen()) return false;
    // The driver's input count, looked at every millisecond: the reads themselves never wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(m_native->port.get(), &errors, &status)) {
            // The port is gone: wait out the slice instead of spinning.
            std::this_thread::sleep_until(deadline);
            return false;
        }
        if (status.cbInQue > 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SerialPort::Write(const uint8_t* data, size_t size, int timeoutMs) {
    if (!IsOpen()) return false;
    if (size == 0) return true;
    Native& n = *m_native;
    DWORD written = 0;
    ResetEvent(n.writeEvent.get());
    const DWORD count = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    if (WriteFile(n.port.get(), data, count, &written, &n.ovWrite)) return written > 0;
    if (GetLastError() != ERROR_IO_PENDING) {
        DWORD errors = 0;
        ClearCommError(n.port.get(), &errors, nullptr);
        return false;
    }
    // The driver's write time-outs end a stuck write; this bound only guards against a driver
    // that ignores them.
    const DWORD limit = static_cast<DWORD>(std::max(timeoutMs, 0)) + 1000;
    return finish_overlapped(n.port.get(), n.ovWrite, limit) > 0;
}

void SerialPort::Drain() {
    if (!IsOpen()) return;
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(m_native->port.get(), &errors, &status) || status.cbOutQue == 0 ||
            std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SerialPort::Purge() {
    return IsOpen() && PurgeComm(m_native->port.get(), PURGE_TXABORT | PURGE_RXABORT |
                                                           PURGE_TXCLEAR | PURGE_RXCLEAR) != 0;
}

bool SerialPort::PurgeInput() {
    return IsOpen() && PurgeComm(m_native->port.get(), PURGE_RXABORT | PURGE_RXCLEAR) != 0;
}

bool SerialPort::ClearDtr() {
    return IsOpen() && EscapeCommFunction(m_native->port.get(), CLRDTR) != 0;
}

void SerialPort::Close() {
    if (!IsOpen()) return;
    SetCommMask(m_native->port.get(), 0);
    m_native->port.reset();
    m_native->readEvent.reset();
    m_native->writeEvent.reset();
}

}  // namespace orvelo
