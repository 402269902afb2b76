// The application object: sets up the notification road on the GUI thread, the simulated
// device when asked for, runs the main window until it closes and stops everything after it.
#pragma once

#include "gui/gui_options.h"

namespace orvelo {

class CorveloApp {
public:
    explicit CorveloApp(GuiOptions options);

    // The program's start once a QApplication exists; returns the exit status when the
    // window has closed and every thread has been joined.
    int InitInstance();

private:
    GuiOptions m_options;
};

// Whether a window can be shown: a display is named, or Qt's platform is chosen by hand.
bool display_available(const GuiOptions& options);

}  // namespace orvelo
