// orvelo-cli as a user runs it, against a device stand-in on a pseudo-terminal that compares
// every byte on the wire.
#include <gtest/gtest.h>

#include <vector>

#include "link/comm_port.h"
#include "support/pty_pair.h"
#include "support/run_process.h"

using namespace orvelo;
using Bytes = std::vector<uint8_t>;
using test::PtyPair;
using test::run_process;

namespace {

test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), ORVELO_CLI);
    return run_process(args);
}

}  // namespace

TEST(CliOneShot, FramesOnTheWireAreTheDevicesCommands) {
    struct Case {
        std::vector<std::string> args;
        Bytes frame;
    } cases[] = {
        {{"display", "1"}, {0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C}},
        {{"display", "0"}, {0x02, 0x00, 0x02, 0x1C, 0x00, 0x03, 0x1D}},
        {{"icons", "1"}, {0x02, 0x00, 0x03, 0x1D, 0x01, 0x00, 0x03, 0x1C}},
        {{"icons", "0x0100"}, {0x02, 0x00, 0x03, 0x1D, 0x00, 0x01, 0x03, 0x1C}},
        {{"icons", "0xFFFF"}, {0x02, 0x00, 0x03, 0x1D, 0xFF, 0xFF, 0x03, 0x1D}},
        {{"battery", "normal"}, {0x02, 0x00, 0x02, 0x1F, 0x1F, 0x03, 0x01}},
        {{"battery", "charging"}, {0x02, 0x00, 0x02, 0x1F, 0x50, 0x03, 0x4E}},
        {{"battery", "0x50"}, {0x02, 0x00, 0x02, 0x1F, 0x50, 0x03, 0x4E}},
        {{"battery", "255"}, {0x02, 0x00, 0x02, 0x1F, 0xFF, 0x03, 0xE1}},
        {{"format"}, {0x02, 0x00, 0x02, 0xA0, 0xFC, 0x03, 0x5D}},
    };
    for (const auto& c : cases) {
        PtyPair pty;
        std::vector<std::string> args = {"--serial", pty.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(pty.Drain(), c.frame) << c.args[0];
    }
}

TEST(CliOneShot, SyncTimeSendsTheClockFrame) {
    PtyPair pty;
    const auto r = cli({"--serial", pty.path(), "sync-time"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("clock set to"), std::string::npos);
    const Bytes frame = pty.Drain();
    ASSERT_EQ(frame.size(), 12u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x02, 0x00, 0x07, 0x1E}));
    uint8_t check = 0;
    for (size_t i = 1; i < 11; ++i) check ^= frame[i];
    EXPECT_EQ(frame[11], check);
}

TEST(CliUsage, BadArgumentsExitWith2AndSendNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"icons", "0x10000"},  {"icons", "-1"},
        {"icons", "12abc"},    {"icons"},
        {"battery", "256"},    {"battery", "full"},
        {"display", "2"},      {"format", "now"},
        {"frobnicate"},        {},
        {"--bogus", "format"},
    };
    for (const auto& c : cases) {
        PtyPair pty;
        std::vector<std::string> args = {"--serial", pty.path()};
        args.insert(args.end(), c.begin(), c.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << (c.empty() ? "(none)" : c[0]);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(pty.Drain(50).empty());
    }
    EXPECT_EQ(cli({"--serial"}).status, 2);
    EXPECT_EQ(cli({"--help"}).status, 0);
    EXPECT_EQ(cli({"--version"}).status, 0);
}

TEST(CliLink, APortThatCannotBeOpenedExitsWith3AndSaysWhy) {
    auto r = cli({"--serial", "/dev/orvelo-missing", "format"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("no such device"), std::string::npos) << r.err;

    PtyPair pty;
    CCommPort holder;  // another program holds the port
    ASSERT_EQ(holder.Open(pty.path(), 115200), 1);
    r = cli({"--serial", pty.path(), "format"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
    EXPECT_TRUE(pty.Drain(50).empty());
}
