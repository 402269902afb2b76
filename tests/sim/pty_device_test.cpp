// The device behind a pseudo-terminal, driven with plain reads and writes on the slave side.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "sim/simulated_device.h"
#include "sim_test_util.h"

using namespace orvelo::sim;
using namespace orvelo::sim::test;

namespace {

class SerialHost {
public:
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    explicit SerialHost(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~SerialHost() {
        if (m_fd >= 0) close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    bool Send(uint8_t command, const Bytes& payload) {
        Bytes frame = EncodeHostFrame(command, payload);
        // A short write counts as a failure, because the device would have only part of the frame.
        return write(m_fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
    }

    // Reads until `count` bytes came, the line hung up or `ms` passed.
    Bytes Receive(size_t count, int ms = 2000) {
        Bytes got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            // Waits in slices of 50 ms so that the loop looks at the deadline again even when
            // nothing arrives.
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buf[512];
            ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0) break;  // hung up
            // Keeps all that one read returned, so the result can be longer than `count`.
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // True when the line reports the device gone within `ms`.
    bool HungUp(int ms = 2000) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        uint8_t b;
        // poll reports POLLHUP without being asked for it. Failing that, a read that yields no
        // byte also means hung up; a byte that was waiting is consumed and means the line still
        // lives.
        return (p.revents & POLLHUP) != 0 || read(m_fd, &b, 1) <= 0;
    }

private:
    int m_fd;
};

}  // namespace

TEST(PtyDevice, DownloadEndToEndOverTheSlave) {
    std::string error;
    auto dev = open_simulated_serial_device(&error);
    ASSERT_TRUE(dev) << error;
    SerialHost host(dev->SlavePath());
    ASSERT_TRUE(host.ok());
    dev->SetNoise(true);
    ASSERT_TRUE(host.Send(kCmdPicStart, {1, 3, 0, 0}));
    // The reply is 8 bytes and the noise around it 12. All 20 are read here, or the rest would end
    // up in front of the next reply, which is compared byte for byte.
    Bytes start = host.Receive(8 + 12);
    EXPECT_EQ(decode_reply(start), (Reply{kCmdPicStart, {1, 0}}));
    dev->SetNoise(false);
    ASSERT_TRUE(host.Send(kCmdPicDataA, {7, 8, 9}));
    EXPECT_EQ(host.Receive(7), (Bytes{0x02, 0x00, 0x02, 0xAB, 0x00, 0x03, 0xA9}));
    // The sum of the data bytes: 7 + 8 + 9 = 24.
    ASSERT_TRUE(host.Send(kCmdPicEnd, le(24, 4)));
    EXPECT_EQ(decode_reply(host.Receive(8)), (Reply{kCmdPicEnd, {1, 0}}));
    EXPECT_EQ(dev->State().pictures.at(1), (Bytes{7, 8, 9}));
    EXPECT_TRUE(dev->IsPlugged());
}

TEST(PtyDevice, UnplugSwitchHangsUpTheLine) {
    auto dev = open_simulated_serial_device();
    ASSERT_TRUE(dev);
    SerialHost host(dev->SlavePath());
    ASSERT_TRUE(host.ok());
    // With 0 the start command is still answered, since only data frames count, and the first data
    // frame hangs up the line.
    dev->UnplugAfterDataFrames(0);
    ASSERT_TRUE(host.Send(kCmdPicStart, {1, 3, 0, 0}));
    ASSERT_EQ(host.Receive(8).size(), 8u);
    ASSERT_TRUE(host.Send(kCmdPicDataA, {7, 8, 9}));
    EXPECT_TRUE(host.HungUp());
    EXPECT_FALSE(dev->IsPlugged());
}

TEST(PtyDevice, HostThatVanishesOrNeverReadsDoesNotHoldTheDeviceUp) {
    {
        // Leaving this block destroys a device whose slave nobody opened; that must not wait for a
        // host.
        auto dev = open_simulated_serial_device();
        ASSERT_TRUE(dev);  // never opened by a host
    }
    auto dev = open_simulated_serial_device();
    ASSERT_TRUE(dev);
    dev->SetAnswerOneShots(true);
    {
        SerialHost host(dev->SlavePath());
        // Far more replies than the line buffers, none of them read.
        for (int i = 0; i < 20000; ++i) host.Send(kCmdBattery, {0x1F});
    }
    dev->Unplug();
    // A second unplug must do no harm.
    dev->Unplug();
    EXPECT_FALSE(dev->IsPlugged());
}
