// The simulated device behind a pseudo-terminal. The serving thread owns the master side; the
// device keeps a slave descriptor of its own open so that the master never reports a hang-up
// while the host has the port closed, and closing the master is what the host sees as the
// cable being pulled.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "sim/simulated_device.h"

namespace orvelo::sim {
namespace {

// A host that stops reading must not stall the device: a reply that cannot be written within
// this time is dropped, as a device's full transmit buffer would drop it, and so is every
// later reply that does not fit at once, until the host reads again.
constexpr int kWriteStallMs = 1000;

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool make_raw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

class PtyDevice final : public SimulatedSerialDevice {
public:
    PtyDevice(int master, int slave, int stop, std::string path)
        : m_master(master), m_slave(slave), m_stop(stop), m_path(std::move(path)) {
        m_thread = std::thread([this] { Serve(); });
    }
    ~PtyDevice() override { Unplug(); }

    bool IsPlugged() const override { return m_plugged.load(); }
    const std::string& SlavePath() const override { return m_path; }

    void Unplug() override {
        std::lock_guard lock(m_unplugMutex);
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            while (write(m_stop, &one, sizeof one) < 0 && errno == EINTR) {
            }
            m_thread.join();
        }
        CloseFd(m_slave);
        CloseFd(m_stop);
    }

private:
    static void CloseFd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    // Waits for `events` on the master or for the stop request; false on stop or failure.
    bool WaitFor(short events, int timeoutMs, bool& ready) {
        pollfd fds[2] = {{m_master, events, 0}, {m_stop, POLLIN, 0}};
        int n = poll(fds, 2, timeoutMs);
        if (n < 0) return errno == EINTR;
        if (fds[1].revents != 0) return false;
        ready = (fds[0].revents & events) != 0;
        // POLLHUP cannot come while our own slave descriptor is open; treat it as the end.
        return ready || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }

    bool WriteReply(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return false;
            if (m_hostStalled) return true;
            bool ready = false;
            if (!WaitFor(POLLOUT, kWriteStallMs, ready)) return false;
            m_hostStalled = !ready;
        }
        m_hostStalled = false;
        return true;
    }

    bool ServeOnce() {
        bool ready = false;
        if (!WaitFor(POLLIN, -1, ready)) return false;
        if (!ready) return true;
        uint8_t buffer[4096];
        ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        Output out = Feed(buffer, static_cast<size_t>(n));
        for (const auto& reply : out.replies) {
            if (!WriteReply(reply)) return false;
        }
        return !out.unplug;
    }

    void Serve() {
        while (ServeOnce()) {
        }
        m_plugged = false;
        // Closing the master hangs up the slave: the host's reads and writes fail from now on.
        CloseFd(m_master);
    }

    int m_master, m_slave, m_stop;
    const std::string m_path;
    std::atomic<bool> m_plugged{true};
    bool m_hostStalled = false;  // serving thread only
    std::mutex m_unplugMutex;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<SimulatedSerialDevice> open_simulated_serial_device(std::string* error) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        if (error) *error = errno_text("cannot open a pseudo-terminal");
        return nullptr;
    }
    char name[128] = {};
    int stop = eventfd(0, EFD_CLOEXEC);
    const bool ok = stop >= 0 && ptsname_r(master, name, sizeof name) == 0 && make_raw(slave) &&
                    fcntl(master, F_SETFD, FD_CLOEXEC) == 0 &&
                    fcntl(slave, F_SETFD, FD_CLOEXEC) == 0 &&
                    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) == 0;
    if (!ok) {
        if (error) *error = errno_text("cannot set up the pseudo-terminal");
        close(master);
        close(slave);
        if (stop >= 0) close(stop);
        return nullptr;
    }
    return std::make_unique<PtyDevice>(master, slave, stop, name);
}

}  // namespace orvelo::sim
