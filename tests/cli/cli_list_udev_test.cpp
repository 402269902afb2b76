// orvelo-cli list in a umockdev sandbox (the child inherits it): the device's interfaces as
// the system shows them, and the serial ports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/run_process.h"
#include "support/umockdev_testbed.h"

using namespace orvelo;

TEST(CliListOnHidraw, ShowsEachInterfaceOfTheDeviceAndThePorts) {
    test::Testbed bed;
    // The product name is set on the USB parent alone, yet both interfaces below are expected to
    // show "Picture Box", so it has to be found through the parent.
    const std::string usb =
        bed.Add("usb", "1-7", "", {"product", "Picture Box"}, {"DEVTYPE", "usb_device"});
    const std::vector<uint8_t> data = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75,
                                       0x08, 0x95, 0x40, 0x81, 0x02, 0x91, 0x02, 0xC0};
    const std::vector<uint8_t> keys = {0x75, 0x08, 0x95, 0x08, 0x81, 0x00};
    const char* id = "0003:00001EA7:0000005A";
    const std::string hid0 =
        bed.Add("hid", "0003:1EA7:005A.0001", usb, {}, {"HID_ID", id, "HID_UNIQ", "A1B2C3D4"});
    // The same HID_ID as the first interface but no HID_UNIQ, which is why its line reads "serial
    // (none)".
    const std::string hid1 = bed.Add("hid", "0003:1EA7:005A.0002", usb, {}, {"HID_ID", id});
    bed.SetBinary(hid0, "report_descriptor", data);
    // With the IDs equal, the report descriptor is what marks this interface as one not to use.
    bed.SetBinary(hid1, "report_descriptor", keys);
    bed.Add("hidraw", "hidraw0", hid0, {"dev", "243:0"}, {"DEVNAME", "/dev/hidraw0"});
    bed.Add("hidraw", "hidraw1", hid1, {"dev", "243:1"}, {"DEVNAME", "/dev/hidraw1"});
    const std::string adapter = bed.Add("usb", "1-8", "", {}, {"DEVTYPE", "usb_device"});
    bed.Add("tty", "ttyUSB0", adapter, {"dev", "188:0"},
            {"DEVNAME", "/dev/ttyUSB0", "ID_MODEL_FROM_DATABASE", "CP2102"});

    // Only hidraw0 gets a node file. hidraw1 and ttyUSB0 are still expected in the list, so their
    // lines must not depend on opening a node.
    ASSERT_TRUE(bed.MakeNodeFile("/dev/hidraw0"));
    const auto r = test::run_process({ORVELO_CLI, "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("/dev/hidraw0  serial A1B2C3D4  \"Picture Box\"  can be opened"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("/dev/hidraw1  serial (none)  \"Picture Box\"  other interface "
                         "(reports of 9 and 0 bytes), not used"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("/dev/ttyUSB0   CP2102 (/dev/ttyUSB0)"), std::string::npos) << r.out;

    // A node that exists but cannot be opened is shown with the reason.
    const std::string node = bed.NodePath("/dev/hidraw0");
    ::unlink(node.c_str());
    // A folder in the node's place cannot be opened for writing even by root, whom a file without
    // permission bits would not stop. mkdir fails if the old node is still there, so this check
    // covers the unlink too.
    ASSERT_EQ(::mkdir(node.c_str(), 0700), 0);
    const auto denied = test::run_process({ORVELO_CLI, "list"});
    EXPECT_NE(denied.out.find("/dev/hidraw0  serial A1B2C3D4  \"Picture Box\"  cannot be opened: "),
              std::string::npos)
        << denied.out;
}
