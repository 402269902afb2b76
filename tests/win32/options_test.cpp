// orvelo.exe's command line.
#include <gtest/gtest.h>

#include "win32/win32_options.h"

namespace orvelo::win32 {
namespace {

// Each row goes through parse_window_options with a fresh WindowOptions and error string, so
// nothing carries over from the row before. Return value and error text are compared for every
// row, the parsed options only for rows that should succeed.
TEST(WindowOptionsTest, OptionsAreReadAndMistakesNamed) {
    struct Case {
        // The program's own name is not among them: a bare word such as picture.jpg is an error,
        // and an empty list is valid.
        std::vector<std::string> args;
        bool ok;
        std::string serial;
        bool simulate, chinese, testPage, help;
        // The whole message, compared exactly; empty where ok is true, so a successful parse must
        // leave no text behind.
        std::string error;
    };
    const Case cases[] = {
        {{}, true, "", false, false, false, false, ""},
        {{"--serial", "COM3", "--chinese"}, true, "COM3", false, true, false, false, ""},
        {{"--serial=COM12", "--simulate-device", "--test-page"},
         true,
         "COM12",
         true,
         false,
         true,
         false,
         ""},
        {{"/?"}, true, "", false, false, false, true, ""},
        {{"--serial"},
         false,
         "",
         false,
         false,
         false,
         false,
         "--serial needs a port, e.g. --serial COM3"},
        {{"--serial="},
         false,
         "",
         false,
         false,
         false,
         false,
         "--serial needs a port, e.g. --serial COM3"},
        {{"--colour"}, false, "", false, false, false, false, "unknown option --colour"},
        {{"picture.jpg"},
         false,
         "",
         false,
         false,
         false,
         false,
         "unexpected argument picture.jpg (pictures are opened in the window)"},
    };
    for (const Case& c : cases) {
        WindowOptions o;
        std::string error;
        EXPECT_EQ(parse_window_options(c.args, o, error), c.ok) << testing::PrintToString(c.args);
        EXPECT_EQ(error, c.error);
        // A failing row's other fields are only fillers: what a failed parse leaves in the options
        // is not checked.
        if (!c.ok) continue;
        EXPECT_EQ(o.serialPort, c.serial);
        EXPECT_EQ(o.simulateDevice, c.simulate);
        EXPECT_EQ(o.chinese, c.chinese);
        EXPECT_EQ(o.testPage, c.testPage);
        EXPECT_EQ(o.showHelp, c.help);
    }
    // Nothing of another system's devices in the help.
    EXPECT_EQ(window_usage().find("/dev"), std::string::npos);
    EXPECT_NE(window_usage().find("COM"), std::string::npos);
}

}  // namespace
}  // namespace orvelo::win32
