// orvelo.exe's run: the UI dispatcher, the simulated device when asked for, the main window and
// its message loop, then every thread stopped and joined.
#pragma once

#include "win32/win32_options.h"

namespace orvelo::win32 {

// Everything a window of this program needs from the process before it is made: awareness of
// each monitor's density and the common controls.
void prepare_process_for_windows();

// Runs the window until it closes; the program's exit status.
int run_window(const WindowOptions& options);

}  // namespace orvelo::win32
