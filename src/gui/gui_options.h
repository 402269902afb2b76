// The window's command line. Parsed before Qt starts, so that --help and --version work
// without a display.
#pragma once

#include <string>
#include <vector>

namespace orvelo {

struct GuiOptions {
    bool simulateDevice = false;  // the window against the simulated device on the virtual bus
    std::string serialDevice;     // open this port at start, as the dialog's open button would
    bool testPage = false;        // insert the tab of the status icon test page
    bool chinese = false;         // the texts the program sets in Chinese
    bool showVersion = false;
    bool showHelp = false;
    // For the start-up benchmark: end once the window has been painted for the first time.
    bool quitOnFirstPaint = false;
    // Arguments left to Qt (its single-dash options such as -platform or -style).
    std::vector<std::string> qtArgs;
};

// False with `error` set for an unknown option or a missing value.
bool parse_gui_options(const std::vector<std::string>& args, GuiOptions& options,
                       std::string& error);

std::string gui_usage();

}  // namespace orvelo
