// orvelo.exe's command line.
#pragma once

#include <string>
#include <vector>

#include "app/window_options.h"

namespace orvelo::win32 {

// On false, options may already be partly filled from the arguments before the refused one.
bool parse_window_options(const std::vector<std::string>& args, WindowOptions& options,
                          std::string& error);

std::string window_usage();

}  // namespace orvelo::win32
