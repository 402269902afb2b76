#include "gui/gui_options.h"

namespace orvelo {

bool parse_gui_options(const std::vector<std::string>& args, GuiOptions& options,
                       std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--simulate-device") {
            options.simulateDevice = true;
        } else if (a == "--serial") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--serial needs a device, e.g. --serial /dev/ttyUSB0";
                return false;
            }
            options.serialDevice = args[++i];
        } else if (a.rfind("--serial=", 0) == 0) {
            options.serialDevice = a.substr(9);
            if (options.serialDevice.empty()) {
                error = "--serial needs a device, e.g. --serial /dev/ttyUSB0";
                return false;
            }
        } else if (a == "--test-page") {
            options.testPage = true;
        } else if (a == "--chinese") {
            options.chinese = true;
        } else if (a == "--version") {
            options.showVersion = true;
        } else if (a == "--help" || a == "-h") {
            options.showHelp = true;
        } else if (a == "--quit-on-first-paint") {
            options.quitOnFirstPaint = true;
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return false;
        } else if (a.rfind('-', 0) == 0) {
            options.qtArgs.push_back(a);
            // Qt's options that take a value: keep the value with them.
            if ((a == "-platform" || a == "-style" || a == "-display" || a == "-qwindowtitle" ||
                 a == "-qwindowgeometry") &&
                i + 1 < args.size())
                options.qtArgs.push_back(args[++i]);
        } else {
            error = "unexpected argument " + a + " (pictures are opened in the window)";
            return false;
        }
    }
    return true;
}

std::string gui_usage() {
    return "usage: orvelo [options]\n"
           "\n"
           "The window of orvelo: prepare pictures for the device's 160 x 128 screen, send them,\n"
           "set its clock and update its firmware. For a terminal, use orvelo-cli.\n"
           "\n"
           "  --simulate-device  work with a simulated device instead of the USB one\n"
           "  --serial DEVICE    open the serial port DEVICE at start (e.g. /dev/ttyUSB0)\n"
           "  --test-page        show the status icon test page as a second tab\n"
           "  --chinese          the texts in Chinese\n"
           "  --version          print the version and exit\n"
           "  --help             print this help and exit\n";
}

}  // namespace orvelo
