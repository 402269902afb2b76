// The hub's serial port list in a umockdev sandbox: built at start and rebuilt on the UI
// thread when an adapter is plugged in or pulled out.
#include <gtest/gtest.h>

#include "app/corvelo_hub.h"
#include "platform/ui_loop.h"
#include "support/recording_view.h"
#include "support/umockdev_testbed.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

// The USB device goes in first because the path it returns becomes the tty's parent; the caller
// gets the tty's path, not the parent's.
std::string add_usb_adapter(test::Testbed& bed, const char* usbName, const char* ttyName) {
    const std::string usb =
        bed.Add("usb", usbName, "", {"product", "USB Serial"}, {"DEVTYPE", "usb_device"});
    const std::string node = std::string("/dev/") + ttyName;
    return bed.Add("tty", ttyName, usb, {"dev", "188:0"},
                   {"DEVNAME", node.c_str(), "ID_MODEL_FROM_DATABASE", "CP2102"});
}

}  // namespace

TEST(HubPorts, ListFollowsAdaptersPluggedInAndPulledOut) {
    test::Testbed bed;
    // Present before the hub starts, so the first list has to find it without a plug event.
    add_usb_adapter(bed, "1-1", "ttyUSB0");
    UiLoop loop;
    test::RecordingView view;
    CorveloHub hub(view);
    hub.Start(HubOptions{.enableHid = false, .watchDevices = true});
    ASSERT_EQ(hub.PortCount(), 1);
    EXPECT_EQ(hub.PortPath(0), "/dev/ttyUSB0");
    // Start has already reported the list once, before the loop has run.
    EXPECT_EQ(view.portChanges, 1);

    const std::string second = add_usb_adapter(bed, "1-2", "ttyUSB1");
    // The count is cumulative: 1 from the start, 2 after the plug, 3 after the removal.
    EXPECT_TRUE(loop.RunUntil([&] { return view.portChanges == 2; }, 5s));
    ASSERT_EQ(hub.PortCount(), 2);
    EXPECT_EQ(hub.PortPath(1), "/dev/ttyUSB1");
    // Only the tty's path is passed here, not that of its USB parent.
    bed.Remove(second);
    EXPECT_TRUE(loop.RunUntil([&] { return view.portChanges == 3; }, 5s));
    EXPECT_EQ(hub.PortCount(), 1);
    hub.Stop();
    EXPECT_TRUE(view.messages.empty());
}
