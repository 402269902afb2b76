// A pseudo-terminal pair for serial tests: the test plays the device on the master side and
// the code under test opens the slave by its path, as it would a USB serial adapter.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orvelo::test {

class PtyPair {
public:
    PtyPair() {
        int slave = -1;
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&m_master, &slave, name, &raw, nullptr) == 0) {
            m_path = name;
            // Only the path is handed on; the code under test opens it itself.
            ::close(slave);
        }
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0; }
    const std::string& path() const { return m_path; }

    void Send(const std::vector<uint8_t>& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // Reads until `count` bytes came or nothing arrives for `quietMs`.
    std::vector<uint8_t> Receive(size_t count, int quietMs = 500) const {
        std::vector<uint8_t> out;
        uint8_t buf[4096];
        while (out.size() < count) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) break;
            ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

    // Everything that arrives until the line has been quiet for `quietMs`.
    std::vector<uint8_t> Drain(int quietMs = 100) const { return Receive(SIZE_MAX, quietMs); }

    void CloseMaster() {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_path;
};

}  // namespace orvelo::test
