// orvelo.exe's command line.
#pragma once

#include <string>
#include <vector>

namespace orvelo::win32 {

struct WindowOptions {
    bool simulateDevice = false;  // the window against the simulated device on the virtual bus
    std::string serialPort;       // open this port at start, as the dialog's open button would
    bool testPage = false;        // insert the tab of the status icon test page
    bool chinese = false;         // the texts the program sets in Chinese
    bool showVersion = false;
    bool showHelp = false;
};

// `args` without the program's name. False with `error` set for an unknown option, a missing
// value or a stray argument.
bool parse_window_options(const std::vector<std::string>& args, WindowOptions& options,
                          std::string& error);

std::string window_usage();

}  // namespace orvelo::win32
