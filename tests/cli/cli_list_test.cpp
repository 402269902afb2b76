// orvelo-cli list against the simulated device.
#include <gtest/gtest.h>

#include "support/run_process.h"

using orvelo::test::run_process;

// The strings are searched for one by one, so their order and layout are free. Only the heading of
// the serial ports is checked, as the ports themselves depend on the machine.
TEST(CliList, SimulatedDeviceIsListedAsOpenable) {
    const auto r = run_process({ORVELO_CLI, "--simulate-device", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("HID devices 1ea7:005a:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("serial SIM0001"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("can be opened"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Serial ports:"), std::string::npos) << r.out;
}

// Status 2 sets wrong arguments apart from a failed run; the message may have any words but not be
// missing.
TEST(CliList, ArgumentsAreAUsageError) {
    const auto r = run_process({ORVELO_CLI, "list", "all"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.err.empty());
}
