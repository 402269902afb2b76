/*
 * Feeds parse_gui_options argument lists without a program name and judges the result by its
 * return value, the GuiOptions fields it filled and the error text. No window is opened here.
 */
#include "gui/gui_options.h"

#include <gtest/gtest.h>

namespace orvelo {
namespace {

TEST(GuiOptions, EachOptionSetsItsField) {
    GuiOptions o;
    std::string error;
    ASSERT_TRUE(parse_gui_options({"--simulate-device", "--serial", "/dev/ttyUSB0", "--test-page",
                                   "--chinese", "--version", "--help"},
                                  o, error))
        << error;
    EXPECT_TRUE(o.simulateDevice);
    EXPECT_EQ(o.serialPort, "/dev/ttyUSB0");
    EXPECT_TRUE(o.testPage);
    EXPECT_TRUE(o.chinese);
    EXPECT_TRUE(o.showVersion);
    EXPECT_TRUE(o.showHelp);
}

TEST(GuiOptions, SerialTakesItsValueWithEqualsSign) {
    GuiOptions o;
    std::string error;
    ASSERT_TRUE(parse_gui_options({"--serial=/dev/pts/7"}, o, error));
    EXPECT_EQ(o.serialPort, "/dev/pts/7");
}

TEST(GuiOptions, QtOptionsPassThroughWithTheirValues) {
    GuiOptions o;
    std::string error;
    ASSERT_TRUE(parse_gui_options({"-platform", "offscreen", "--test-page"}, o, error));
    // Comparing the whole vector pins two things: the value "offscreen" stays right behind its
    // option, and "--test-page", which follows them, is taken as an option of the program and not
    // handed on to Qt.
    EXPECT_EQ(o.qtArgs, (std::vector<std::string>{"-platform", "offscreen"}));
    EXPECT_TRUE(o.testPage);
}

TEST(GuiOptions, RefusesWhatItDoesNotKnowInWords) {
    const std::vector<std::vector<std::string>> bad = {
        {"--serial"}, {"--serial", ""}, {"--serial="}, {"--frobnicate"}, {"photo.jpg"}};
    for (const auto& args : bad) {
        // Fresh objects for each case, so that an error text left by the case before cannot
        // satisfy the check for a non-empty one.
        GuiOptions o;
        std::string error;
        EXPECT_FALSE(parse_gui_options(args, o, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

}  // namespace
}  // namespace orvelo
