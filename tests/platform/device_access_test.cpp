// Which systems have a device-access fix to offer: Linux its udev rule (install, or apply the
// one installed), Windows none, since it opens HID devices for every user.
#include "platform/hid/device_access.h"

#include <gtest/gtest.h>

using namespace orvelo;

TEST(DeviceAccess, OnlyLinuxHasAFixToOffer) {
    const std::optional<DeviceAccessFix> fix = device_access_fix();
#if defined(_WIN32)
    EXPECT_FALSE(fix.has_value());
#else
    ASSERT_TRUE(fix.has_value());
    ASSERT_FALSE(fix->commands.empty());
    EXPECT_EQ(fix->commands.back(), "udevadm trigger --subsystem-match=hidraw");
#endif
}

TEST(DeviceAccess, CommandsJoinWithTheSeparatorBetweenThem) {
    const DeviceAccessFix fix{"", {"a", "b", "c"}};
    EXPECT_EQ(join_commands(fix, " && "), "a && b && c");
    EXPECT_EQ(join_commands(fix, "\n"), "a\nb\nc");
    EXPECT_EQ(join_commands(DeviceAccessFix{}, "\n"), "");
}
