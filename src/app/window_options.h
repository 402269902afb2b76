// The options both windows take, read one way. Each window reads its own extras around them
// (Qt's single-dash options, Windows' "/?").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvelo {

struct WindowOptions {
    bool simulateDevice = false;  // the window against the simulated device on the virtual bus
    std::string serialPort;       // open this port at start, as the dialog's open button would
    bool testPage = false;        // insert the tab of the status icon test page
    bool chinese = false;         // the texts the program sets in Chinese
    bool showVersion = false;
    bool showHelp = false;
};

enum class OptionTaken { No, Yes, Error };

// Looks at args[i]: one of the shared options (i moves past its value) or an argument that is
// not an option at all (an error: pictures are opened in the window). No for anything else.
// A --serial without a port is told with a port of this system as the example.
OptionTaken take_window_option(const std::vector<std::string>& args, size_t& i,
                               WindowOptions& options, std::string& error);

}  // namespace orvelo
