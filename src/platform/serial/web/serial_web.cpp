// Web Serial behind the serial port. The browser's ports live on its main thread: the
// JavaScript half (serial_web.js) opens a port there with the line settings, reads it in a loop
// that hands every chunk to the port's queue here, and writes what it is given; the link's
// thread waits for each open, write and close with a time-out.
#include <emscripten/emscripten.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/serial/serial_port.h"
#include "platform/web/browser_calls.h"

extern "C" {
// serial_web.js, run on the main thread.
void orvelo_serial_web_open(int32_t port, int32_t call, int32_t baud, int32_t dataBits,
                            int32_t stopBits, int32_t parity);
void orvelo_serial_web_write(int32_t port, int32_t call, uint8_t* data, int32_t length);
void orvelo_serial_web_close(int32_t port, int32_t call);
void orvelo_serial_web_dtr(int32_t port, int32_t on);
}

namespace orvelo {

namespace {

// Results of an open, as serial_web.js settles it.
constexpr int32_t kOpened = 1;
constexpr int32_t kInUse = 2;
constexpr int32_t kGone = 3;

// The browser gives a port a moment to open, longer than a system does.
constexpr auto kOpenLimit = std::chrono::milliseconds(5000);
constexpr auto kCloseLimit = std::chrono::milliseconds(2000);

// What has arrived on each open port, filled by the read loop on the main thread.
struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::map<int32_t, std::deque<uint8_t>> bytes;
    std::map<int32_t, bool> ended;  // the read loop ended: the port is gone
};

Inbox& inbox() {
    static Inbox* all = new Inbox;  // the main thread may call in at exit
    return *all;
}

// "webserial:3" names the page's port number 3.
bool port_number(const std::string& path, int32_t& number) {
    static constexpr std::string_view kPrefix = "webserial:";
    if (path.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    const std::string digits = path.substr(kPrefix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoi(digits);
    return true;
}

}  // namespace

struct SerialPort::Native {
    int32_t port = 0;
    int baud = 0, byteSize = 0, stopBits = 0, parity = 0;
};

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
    Close();
}

namespace {

int32_t open_port(int32_t port, int baud, int byteSize, int stopBits, int parity) {
    {
        Inbox& in = inbox();
        std::lock_guard lock(in.mutex);
        in.bytes[port].clear();
        in.ended[port] = false;
    }
    const int32_t call = web::begin_call();
    orvelo_serial_web_open(port, call, baud, byteSize, stopBits, parity);
    return web::wait_call(call, kOpenLimit).value_or(0);
}

void close_port(int32_t port) {
    const int32_t call = web::begin_call();
    orvelo_serial_web_close(port, call);
    web::wait_call(call, kCloseLimit);
    Inbox& in = inbox();
    std::lock_guard lock(in.mutex);
    in.bytes.erase(port);
    in.ended.erase(port);
}

}  // namespace

// Web Serial sets the line when it opens a port: it opens at the usual 9600 8N1 here, and
// Configure opens it again with the link's settings.
bool SerialPort::Open(const std::string& path) {
    Close();
    int32_t port = 0;
    if (!port_number(path, port)) {
        m_errorText = "no such device";
        return false;
    }
    const int32_t opened = open_port(port, 9600, 8, 1, 0);
    if (opened != kOpened) {
        m_errorText = opened == kInUse  ? "in use by another program"
                      : opened == kGone ? "no such device"
                                        : "the browser could not open it";
        return false;
    }
    m_native = std::make_unique<Native>(Native{port, 9600, 8, 1, 0});
    m_errorText.clear();
    return true;
}

bool SerialPort::IsOpen() const {
    return m_native != nullptr;
}

bool SerialPort::Configure(int baud, int byteSize, int stopBits, int parity) {
    if (!m_native) return false;
    Native& n = *m_native;
    if (n.baud == baud && n.byteSize == byteSize && n.stopBits == stopBits && n.parity == parity)
        return true;
    close_port(n.port);
    if (open_port(n.port, baud, byteSize, stopBits, parity) != kOpened) {
        m_native.reset();
        return false;
    }
    n.baud = baud;
    n.byteSize = byteSize;
    n.stopBits = stopBits;
    n.parity = parity;
    return true;
}

size_t SerialPort::Read(uint8_t* buffer, size_t size) {
    if (!m_native) return 0;
    Inbox& in = inbox();
    std::lock_guard lock(in.mutex);
    std::deque<uint8_t>& bytes = in.bytes[m_native->port];
    const size_t n = std::min(size, bytes.size());
    std::copy_n(bytes.begin(), n, buffer);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

bool SerialPort::WaitReadable(int timeoutMs) {
    if (!m_native) return false;
    const int32_t port = m_native->port;
    Inbox& in = inbox();
    std::unique_lock lock(in.mutex);
    return in.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return !in.bytes[port].empty() || in.ended[port];
    }) && !in.bytes[port].empty();
}

bool SerialPort::Write(const uint8_t* data, size_t size, int timeoutMs) {
    if (!m_native || size == 0) return m_native != nullptr;
    auto* copy = static_cast<uint8_t*>(std::malloc(size));  // freed by the main thread
    if (copy == nullptr) return false;
    std::memcpy(copy, data, size);
    const int32_t call = web::begin_call();
    orvelo_serial_web_write(m_native->port, call, copy, static_cast<int32_t>(size));
    return web::wait_call(call, std::chrono::milliseconds(timeoutMs)).value_or(0) != 0;
}

// Each write is waited for until the browser has taken it.
void SerialPort::Drain() {}

bool SerialPort::Purge() {
    return PurgeInput();
}

bool SerialPort::PurgeInput() {
    if (!m_native) return false;
    Inbox& in = inbox();
    std::lock_guard lock(in.mutex);
    in.bytes[m_native->port].clear();
    return true;
}

bool SerialPort::ClearDtr() {
    if (!m_native) return false;
    orvelo_serial_web_dtr(m_native->port, 0);
    return true;
}

void SerialPort::Close() {
    if (!m_native) return;
    close_port(m_native->port);
    m_native.reset();
}

}  // namespace orvelo

extern "C" {

EMSCRIPTEN_KEEPALIVE void orvelo_serial_web_input(int32_t port, const uint8_t* data,
                                                  int32_t length) {
    orvelo::Inbox& in = orvelo::inbox();
    {
        std::lock_guard lock(in.mutex);
        auto found = in.bytes.find(port);
        if (found == in.bytes.end()) return;  // not open
        found->second.insert(found->second.end(), data, data + length);
    }
    in.arrived.notify_all();
}

EMSCRIPTEN_KEEPALIVE void orvelo_serial_web_ended(int32_t port) {
    orvelo::Inbox& in = orvelo::inbox();
    {
        std::lock_guard lock(in.mutex);
        if (in.ended.find(port) == in.ended.end()) return;
        in.ended[port] = true;
    }
    in.arrived.notify_all();
}

}  // extern "C"
