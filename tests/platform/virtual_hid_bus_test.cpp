/*
 * Drives the in-process HID bus the way a client does: a device is plugged into the bus, then
 * listed, opened by its path, written and read through the HidBackend interface. What a write
 * handle sends arrives at the device's output handler, and what the device sends comes out of its
 * read handles. The bus is one shared instance, so the fixture unplugs everything after each test;
 * otherwise a leftover device would spoil the next interface count.
 */
#include "platform/hid/virtual/virtual_hid_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/hid/hid_backend.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

struct VirtualBus : ::testing::Test {
    void TearDown() override { VirtualHidBus::instance().UnplugAll(); }
    HidBackend& backend = virtual_hid_backend();
};

std::array<uint8_t, 65> report_with(uint8_t first) {
    std::array<uint8_t, 65> r{};
    r[1] = first;
    return r;
}

}  // namespace

TEST_F(VirtualBus, PluggedDeviceIsListedWithItsDescription) {
    VirtualHidDeviceInfo info;
    info.serialNumber = "A1B2C3D4";
    auto device = VirtualHidBus::instance().Plug(info);
    ASSERT_EQ(backend.CountInterfaces(), 1u);
    auto list = backend.ListInterfaces();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, device->path());
    // The test set only the serial number; these identifiers and the report length come without
    // its help.
    EXPECT_EQ(list[0].vendorId, 0x1EA7);
    EXPECT_EQ(list[0].productId, 0x005A);
    EXPECT_EQ(list[0].serialNumber, "A1B2C3D4");
    EXPECT_EQ(list[0].inputReportLength, 65);
    VirtualHidBus::instance().Unplug(device);
    EXPECT_EQ(backend.CountInterfaces(), 0u);
    EXPECT_FALSE(backend.Open(device->path(), HidAccess::Write).handle);
}

TEST_F(VirtualBus, WritesReachTheHandlerAndInputReachesEveryReader) {
    auto device = VirtualHidBus::instance().Plug({});
    std::vector<uint8_t> written;
    device->SetOutputHandler([&](const uint8_t* r, size_t n) {
        written.assign(r, r + n);
        auto echo = report_with(r[1]);
        device->SendInputReport(echo.data(), echo.size());
    });
    auto writer = backend.Open(device->path(), HidAccess::Write).handle;
    auto readerA = backend.Open(device->path(), HidAccess::Read).handle;
    auto readerB = backend.Open(device->path(), HidAccess::Read).handle;
    ASSERT_TRUE(writer && readerA && readerB);
    auto out = report_with(0x42);
    EXPECT_TRUE(writer->Write(out.data(), out.size(), 1s));
    // Read straight after Write with no wait or lock, so the handler must have finished by the
    // time Write returns.
    EXPECT_EQ(written.size(), 65u);
    EXPECT_FALSE(writer->Write(out.data(), 64, 1s)) << "only whole output reports";
    uint8_t buffer[128] = {};
    for (auto& reader : {readerA, readerB}) {
        ASSERT_EQ(reader->Read(buffer, sizeof buffer), 65u);
        EXPECT_EQ(buffer[1], 0x42);
    }
}

TEST_F(VirtualBus, CloseAndUnplugEndPendingReads) {
    auto device = VirtualHidBus::instance().Plug({});
    auto first = backend.Open(device->path(), HidAccess::Read).handle;
    auto second = backend.Open(device->path(), HidAccess::Read).handle;
    // 99 is no possible outcome here, so a 0 can only come from Read. Nothing makes sure that the
    // threads are already waiting: Read must return 0 whether the close or unplug comes before it
    // or during it.
    size_t firstResult = 99, secondResult = 99;
    std::thread a([&] {
        uint8_t b[65];
        firstResult = first->Read(b, sizeof b);
    });
    std::thread b([&] {
        uint8_t buf[65];
        secondResult = second->Read(buf, sizeof buf);
    });
    first->Close();
    a.join();
    EXPECT_EQ(firstResult, 0u);
    VirtualHidBus::instance().Unplug(device);
    b.join();
    EXPECT_EQ(secondResult, 0u);
}

TEST_F(VirtualBus, StalledWriteGivesUpAfterItsTimeout) {
    auto device = VirtualHidBus::instance().Plug({});
    int calls = 0;
    device->SetOutputHandler([&](const uint8_t*, size_t) { ++calls; });
    device->SetOutputStalled(true);
    auto writer = backend.Open(device->path(), HidAccess::Write).handle;
    auto out = report_with(1);
    EXPECT_FALSE(writer->Write(out.data(), out.size(), 20ms));
    EXPECT_EQ(calls, 0);
    device->SetOutputStalled(false);
    // One call in total: the write that timed out must not be delivered late once the stall ends.
    EXPECT_TRUE(writer->Write(out.data(), out.size(), 20ms));
    EXPECT_EQ(calls, 1);
}
