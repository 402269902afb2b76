// The HID link on the hidraw backend, in a umockdev sandbox: the device is found when its
// node appears and given up when it goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "link/hid_link.h"
#include "platform/ui_loop.h"
#include "support/umockdev_testbed.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

const std::vector<uint8_t> kDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75,
                                          0x08, 0x95, 0x40, 0x81, 0x02, 0x91, 0x02, 0xC0};

struct Connects : NotifyTarget {
    std::vector<uint32_t> counts;  // word 0 of each connect record
    std::vector<uint32_t> firstKeys;
    intptr_t OnNotify(const NotifyRecord& rec) override {
        if (rec.code() != HID_NOTIFY_CONNECT) return 0;
        auto word = [&](size_t i) {
            const uint8_t* p = rec.payload() + i * 4;
            return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                   uint32_t{p[3]} << 24;
        };
        counts.push_back(word(0));
        firstKeys.push_back(word(1));
        return 0;
    }
};

}  // namespace

TEST(HidLinkOnHidraw, PresentDeviceIsTakenAndDroppedWhenItGoes) {
    test::Testbed bed;
    const std::string usb = bed.Add("usb", "1-4", "", {}, {"DEVTYPE", "usb_device"});
    const std::string hid = bed.Add("hid", "0003:1EA7:005A.0004", usb, {},
                                    {"HID_ID", "0003:00001EA7:0000005A", "HID_UNIQ", "5A5A0042"});
    bed.SetBinary(hid, "report_descriptor", kDescriptor);
    const std::string hidraw =
        bed.Add("hidraw", "hidraw4", hid, {"dev", "243:4"}, {"DEVNAME", "/dev/hidraw4"});
    // A quiet device: reads wait. The test holds the far end open, as the kernel would.
    ASSERT_TRUE(bed.MakeNodeFifo("/dev/hidraw4"));
    const int farEnd = ::open(bed.NodePath("/dev/hidraw4").c_str(), O_RDWR);
    ASSERT_GE(farEnd, 0);

    UiLoop loop;
    Connects target;
    const WindowHandle hwnd = register_window(&target);
    use_system_hid_backend();
    hid_link_enable(hwnd, 1, kDeviceVendorId, kDeviceProductId, L"AAA");
    ASSERT_TRUE(loop.RunUntil([&] { return !target.counts.empty(); }, 10s));
    EXPECT_EQ(target.counts[0], 1u);
    EXPECT_EQ(target.firstKeys[0], 0x1A5A0042u);

    bed.Remove(hidraw);
    bed.Remove(hid);
    bed.Remove(usb);
    ASSERT_TRUE(loop.RunUntil([&] { return target.counts.size() >= 2; }, 10s));
    EXPECT_EQ(target.counts.back(), 0u);

    hid_link_enable(hwnd, 0, 0, 0, nullptr);
    unregister_window(hwnd);
    ::close(farEnd);
}
