/*
 * Drives a serial line through termios on a non-blocking descriptor. Open takes the device for
 * exclusive use and stores the descriptor in Native; Configure then sets the line to raw mode with
 * the wanted format. Read returns at once, so a caller that wants to wait uses WaitReadable, while
 * Write does its own waiting up to a deadline. A descriptor of -1 means closed, and the operations
 * test for it before they touch the line.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/serial/serial_port.h"

namespace orvelo {

namespace {

speed_t speed_code(int baud) {
    switch (baud) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            // Marks a rate with no code here, such as 14400; Configure refuses it before it
            // changes the line.
            return 0;
    }
}

tcflag_t size_flag(int byteSize) {
    switch (byteSize) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// A sentence for an open failure.
std::string open_error_text(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "no such device";
        case EACCES:
        case EPERM:
            return "permission denied (is your user in the 'dialout' group?)";
        case EBUSY:
            return "in use by another program";
        case ENOTTY:
            return "not a serial port";
        default:
            return std::strerror(error);
    }
}

}  // namespace

struct SerialPort::Native {
    int fd = -1;
};

SerialPort::SerialPort() : m_native(std::make_unique<Native>()) {}

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::IsOpen() const {
    return m_native->fd >= 0;
}

bool SerialPort::Open(const std::string& path) {
    Close();
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK lets the open
    // return without waiting for a carrier, and it stays set afterwards: Read and the waiting loop
    // in Write rely on it.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_errorText = open_error_text(errno);
        return false;
    }
    if (!isatty(fd)) {
        m_errorText = open_error_text(ENOTTY);
        ::close(fd);
        return false;
    }
    // TIOCEXCL keeps other programs out (root excepted); the lock keeps out every other
    // program that honours serial-port locks, root or not, and our own second instance.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        // flock reports a lock held elsewhere as EWOULDBLOCK, which is given the "in use" text.
        // The text is made before the close, which could change errno.
        m_errorText = open_error_text(errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return false;
    }
    // Stored only after every check has passed, so a failed Open leaves the port closed.
    m_native->fd = fd;
    m_errorText.clear();
    return true;
}

bool SerialPort::Configure(int baud, int byteSize, int stopBits, int parity) {
    termios tio{};
    const speed_t speed = speed_code(baud);
    if (m_native->fd < 0 || speed == 0 || tcgetattr(m_native->fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // The size field has to be cleared before a new size is ORed in: cfmakeraw leaves CS8 set, and
    // on Linux CS7 ORed onto CS8 would still read as CS8.
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a missing carrier does not matter; CREAD turns
    // the receiver on.
    tio.c_cflag |= size_flag(byteSize) | CLOCAL | CREAD;
    if (stopBits == 2) tio.c_cflag |= CSTOPB;
    if (parity == 1) tio.c_cflag |= PARENB | PARODD;
    if (parity == 2) tio.c_cflag |= PARENB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Reads return at once with what has arrived, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(m_native->fd, TCSANOW, &tio) != 0) return false;
    int rts = TIOCM_RTS;
    ioctl(m_native->fd, TIOCMBIC, &rts);  // a pseudo-terminal has no modem lines; that is fine
    return true;
}

size_t SerialPort::Read(uint8_t* buffer, size_t size) {
    if (m_native->fd < 0 || size == 0) return 0;
    ssize_t n = ::read(m_native->fd, buffer, size);
    // An empty line shows up here as -1 with EAGAIN, so it gives 0 just as a real error does.
    if (n < 0) return 0;
    return static_cast<size_t>(n);
}

bool SerialPort::WaitReadable(int timeoutMs) {
    if (m_native->fd < 0) return false;
    pollfd p{m_native->fd, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // Called when a read found nothing, so a hang-up means the device is gone: wait out the
        // slice instead of spinning on the dead descriptor.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return false;
    }
    return r > 0;
}

bool SerialPort::Write(const uint8_t* data, size_t size, int timeoutMs) {
    if (m_native->fd < 0) return false;
    // One deadline covers the whole call, however many partial writes it takes: with 1000 ms
    // allowed and 300 ms gone, the next poll gets at most 700 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(m_native->fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A full output queue (EAGAIN) or a signal (EINTR) leads to another try within the
        // deadline; other errors end the call. The result is true if some bytes had already gone
        // out.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return done > 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return done > 0;
        pollfd p{m_native->fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return true;
}

void SerialPort::Drain() {
    // tcdrain has no time-out; a stuck line must not hold the caller for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int queued = 0;
    // Looks at the driver's output count every millisecond. A closed port or a refused ioctl ends
    // the wait at once, as there is no count to follow.
    while (m_native->fd >= 0 && ioctl(m_native->fd, TIOCOUTQ, &queued) == 0 && queued > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SerialPort::Purge() {
    return m_native->fd >= 0 && tcflush(m_native->fd, TCIOFLUSH) == 0;
}

bool SerialPort::PurgeInput() {
    return m_native->fd >= 0 && tcflush(m_native->fd, TCIFLUSH) == 0;
}

bool SerialPort::ClearDtr() {
    if (m_native->fd < 0) return false;
    int dtr = TIOCM_DTR;
    return ioctl(m_native->fd, TIOCMBIC, &dtr) == 0;
}

void SerialPort::Close() {
    if (m_native->fd < 0) return;
    ::close(m_native->fd);  // also drops the lock
    // Makes a second Close do nothing, so the destructor can follow an explicit Close without
    // closing a number that may since have been reused.
    m_native->fd = -1;
}

}  // namespace orvelo
