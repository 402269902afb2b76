// The simulated device's screen under the one-shot commands: the display toggle shows the
// clock or the pictures, the clock runs on from the time set, and a format blanks the screen
// until the next picture.
#include <gtest/gtest.h>

#include "../picture/gif_builder.h"
#include "hid_host.h"
#include "screen_test_util.h"
#include "sim/device_model.h"
#include "sim/simulated_device.h"
#include "sim_test_util.h"

using namespace orvelo;
using namespace orvelo::sim;
using namespace orvelo::sim::test;

namespace {

const DeviceClock kSet{2024, 5, 6, 12, 34, 5};
const PictureCanvas kBlack = filled(0x000000);
const PictureCanvas kWhite;  // as a canvas starts

void toggle(DeviceModel& device, uint8_t mode) {
    exchange(device, kCmdDisplayMode, Bytes{mode});
}

void format(DeviceModel& device, uint8_t magic = kFormatMagic) {
    exchange(device, kCmdFormat, Bytes{magic});
}

// 200 x 150 in red, then a green pixel at the corner after 10 ms, over and over.
Bytes playing_gif() {
    orvelo::test::GifBuilder gif;
    gif.header(200, 150, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF})
        .graphic_control(1)
        .image({0, 0, 200, 150, std::vector<int>(200 * 150, 1)})
        .graphic_control(1)
        .image({0, 0, 1, 1, {2}})
        .trailer();
    return gif.bytes();
}

}  // namespace

TEST(ScreenClock, TheToggleChoosesTheClockOrThePicture) {
    DeviceModel device;
    const PictureCanvas sent = quarters();
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(sent)).result, kResultOk);
    exchange(device, kCmdClock, clock_payload(kSet));
    expect_shows(device.Screen(), sent);  // setting the clock does not change what shows

    toggle(device, kDisplayTime);
    EXPECT_TRUE(clock_shown(device.Screen(), kSet).has_value());
    toggle(device, kDisplayPictures);
    expect_shows(device.Screen(), sent);
}

// Values the toggle does not know are kept but leave the screen as it was.
TEST(ScreenClock, OtherToggleValuesLeaveTheScreen) {
    for (uint8_t before : {kDisplayTime, kDisplayPictures}) {
        for (uint8_t other : {uint8_t{2}, uint8_t{0xFF}}) {
            DeviceModel device;
            exchange(device, kCmdClock, clock_payload(kSet));
            toggle(device, before);
            toggle(device, other);
            EXPECT_EQ(device.State().displayMode, other);
            EXPECT_EQ(clock_shown(device.Screen(), kSet).has_value(), before == kDisplayTime)
                << int(before) << " then " << int(other);
        }
    }
}

TEST(ScreenClock, PowerOnShowsThePicturesSideWithTheClockRunningFromItsFirstMoment) {
    DeviceModel device;
    EXPECT_EQ(device.Screen().pixels, kWhite.pixels);
    toggle(device, kDisplayTime);
    EXPECT_TRUE(clock_shown(device.Screen(), kPowerOnClock).has_value());
    EXPECT_FALSE(device.State().clock.has_value()) << "nobody set it";
}

TEST(ScreenClock, FormatBlanksTheScreenUntilTheNextPicture) {
    DeviceModel device;
    const PictureCanvas sent = quarters();
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(sent)).result, kResultOk);
    format(device, 0xFB);  // not the format's byte: nothing happens
    expect_shows(device.Screen(), sent);

    format(device);
    EXPECT_TRUE(device.State().pictures.empty());
    EXPECT_EQ(device.Screen().pixels, kBlack.pixels);

    PictureCanvas next;
    next.pixels.fill(0x0000FF);
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(next)).result, kResultOk);
    expect_shows(device.Screen(), next);
}

// While the clock shows, a format and a new picture change only the pictures side.
TEST(ScreenClock, ThePicturesSideChangesBehindTheClock) {
    DeviceModel device;
    exchange(device, kCmdClock, clock_payload(kSet));
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(quarters())).result, kResultOk);
    toggle(device, kDisplayTime);
    format(device);
    EXPECT_TRUE(clock_shown(device.Screen(), kSet).has_value());
    toggle(device, kDisplayPictures);
    EXPECT_EQ(device.Screen().pixels, kBlack.pixels);

    toggle(device, kDisplayTime);
    const PictureCanvas sent = quarters();
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(sent)).result, kResultOk);
    EXPECT_TRUE(clock_shown(device.Screen(), kSet).has_value());
    toggle(device, kDisplayPictures);
    expect_shows(device.Screen(), sent);
}

// The listener's newest look is the new one as soon as the command is taken: nothing of a
// playing GIF comes after the clock, the black of a format or the picture side's return.
TEST(ScreenClock, AWatchedGifStopsForTheClockAndTheFormat) {
    DeviceModel device;
    ScreenLog log;
    device.SetScreenListener([&log](const PictureCanvas& c) { log(c); });
    exchange(device, kCmdClock, clock_payload(kSet));
    ASSERT_EQ(download(device, TransferKind::kPicture, playing_gif()).result, kResultOk);
    ASSERT_TRUE(log.wait_for_corner(0x00FF00)) << "the GIF plays";

    toggle(device, kDisplayTime);
    EXPECT_TRUE(clock_shown(*log.last(), kSet).has_value());
    toggle(device, kDisplayPictures);
    const size_t back = log.looks();
    EXPECT_TRUE(log.wait_for_corner(0xFF0000, back) && log.wait_for_corner(0x00FF00, back))
        << "the GIF plays again";
    format(device);
    EXPECT_EQ(log.last()->pixels, kBlack.pixels);
    device.SetScreenListener({});
}

// Over the virtual HID bus, as the host reaches the device: the clock moves on while watched,
// and the device goes away cleanly while it ticks.
TEST(ScreenClock, TheClockRunsOnWhileWatched) {
    ScreenLog log;
    auto device = attach_simulated_device({.serialNumber = "SIMCLOCK"});
    HidHost host("SIMCLOCK");
    ASSERT_TRUE(host.ok());
    device->SetScreenListener([&log](const PictureCanvas& c) { log(c); });
    ASSERT_TRUE(host.Send(kCmdClock, clock_payload(kSet)));
    ASSERT_TRUE(host.Send(kCmdDisplayMode, {kDisplayTime}));
    EXPECT_TRUE(log.wait_for_last([](const PictureCanvas& c) {
        const auto seconds = clock_shown(c, kSet);
        return seconds && *seconds > 0;
    })) << "a second later the screen shows the next second";

    ASSERT_TRUE(host.Send(kCmdDisplayMode, {kDisplayPictures}));
    EXPECT_EQ(log.last()->pixels, kWhite.pixels);

    ASSERT_TRUE(host.Send(kCmdDisplayMode, {kDisplayTime}));
    device.reset();  // still watched, still ticking: the tick's thread is joined
}
