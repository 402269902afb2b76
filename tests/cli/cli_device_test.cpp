// orvelo-cli as a user runs it, against a device stand-in on a pseudo-terminal that compares
// every byte on the wire. Where there are no pseudo-terminals (Windows) the serial side is
// driven over a COM port by scripts/windows-tests.sh instead.
#include <gtest/gtest.h>

#include <vector>

#include "link/comm_port.h"
#if ORVELO_HAS_PTY
#include "support/pty_pair.h"
#endif
#include "support/run_process.h"

using namespace orvelo;
using Bytes = std::vector<uint8_t>;
using test::run_process;

namespace {

test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), ORVELO_CLI);
    return run_process(args);
}

#if ORVELO_HAS_PTY
const char kMissingPort[] = "/dev/orvelo-missing";
#else
const char kMissingPort[] = "COM199";
constexpr const char* kNoPty =
    "the device is played on a pseudo-terminal, which this system has not";
#endif

// The port of a command that must send nothing: a pseudo-terminal that tells what reached
// it; without one a port that is not there, so that a command that got as far as opening it
// would end with the link's status 3 instead of the usage error's 2.
class QuietPort {
public:
#if ORVELO_HAS_PTY
    std::string path() const {
        return m_pty.path();
    }
    bool NothingArrived() const {
        return m_pty.Drain(50).empty();
    }

private:
    test::PtyPair m_pty;
#else
    std::string path() const {
        return kMissingPort;
    }
    bool NothingArrived() const {
        return true;
    }
#endif
};

}  // namespace

TEST(CliOneShot, FramesOnTheWireAreTheDevicesCommands) {
#if !ORVELO_HAS_PTY
    GTEST_SKIP() << kNoPty;
#else
    using test::PtyPair;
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
#endif
}

TEST(CliOneShot, SyncTimeSendsTheClockFrame) {
#if !ORVELO_HAS_PTY
    GTEST_SKIP() << kNoPty;
#else
    test::PtyPair pty;
    const auto r = cli({"--serial", pty.path(), "sync-time"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("clock set to"), std::string::npos);
    const Bytes frame = pty.Drain();
    ASSERT_EQ(frame.size(), 12u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x02, 0x00, 0x07, 0x1E}));
    uint8_t check = 0;
    for (size_t i = 1; i < 11; ++i) check ^= frame[i];
    EXPECT_EQ(frame[11], check);
#endif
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
        QuietPort port;
        std::vector<std::string> args = {"--serial", port.path()};
        args.insert(args.end(), c.begin(), c.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << (c.empty() ? "(none)" : c[0]) << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(port.NothingArrived());
    }
    EXPECT_EQ(cli({"--serial"}).status, 2);
    EXPECT_EQ(cli({"--help"}).status, 0);
    EXPECT_EQ(cli({"--version"}).status, 0);
}

// Every argument reaches the program as it was given: blanks, quotes, backslashes (doubled
// or not, before a quote or at the end), other scripts, nothing at all. The program repeats a
// command it does not know.
TEST(CliUsage, ArgumentsArriveAsGiven) {
    for (const std::string name :
         {"two words", "a\"quote", "back\\\"slashes", "trailing\\", "trailing space\\", "\"",
          "\\\\server\\share", "tab\there", "孔雀 图片", "Ωmega", ""}) {
        const auto r = cli({name});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find("unknown command '" + name + "'"), std::string::npos)
            << name << ": " << r.err;
    }
}

TEST(CliLink, APortThatCannotBeOpenedExitsWith3AndSaysWhy) {
    auto r = cli({"--serial", kMissingPort, "format"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(std::string("cannot open ") + kMissingPort + ": no such device"),
              std::string::npos)
        << r.err;

#if ORVELO_HAS_PTY  // Wine does not refuse a second opening of a port
    test::PtyPair pty;
    CCommPort holder;  // another program holds the port
    ASSERT_EQ(holder.Open(pty.path(), 115200), 1);
    r = cli({"--serial", pty.path(), "format"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
    EXPECT_TRUE(pty.Drain(50).empty());
#endif
}
