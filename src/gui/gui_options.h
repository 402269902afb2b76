// The window's command line. Parsed before Qt starts, so that --help and --version work
// without a display.
#pragma once

#include <string>
#include <vector>

#include "app/window_options.h"

namespace orvelo {

struct GuiOptions : WindowOptions {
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
