#include "win32/win32_options.h"

namespace orvelo::win32 {

namespace {

constexpr char kSerialNeedsPort[] = "--serial needs a port, e.g. --serial COM3";

}  // namespace

bool parse_window_options(const std::vector<std::string>& args, WindowOptions& options,
                          std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--simulate-device") {
            options.simulateDevice = true;
        } else if (a == "--serial" || a.rfind("--serial=", 0) == 0) {
            if (a == "--serial") {
                if (i + 1 >= args.size()) {
                    error = kSerialNeedsPort;
                    return false;
                }
                options.serialPort = args[++i];
            } else {
                options.serialPort = a.substr(9);
            }
            if (options.serialPort.empty()) {
                error = kSerialNeedsPort;
                return false;
            }
        } else if (a == "--test-page") {
            options.testPage = true;
        } else if (a == "--chinese") {
            options.chinese = true;
        } else if (a == "--version") {
            options.showVersion = true;
        } else if (a == "--help" || a == "-h" || a == "/?") {
            options.showHelp = true;
        } else if (a.rfind('-', 0) == 0 || a.rfind('/', 0) == 0) {
            error = "unknown option " + a;
            return false;
        } else {
            error = "unexpected argument " + a + " (pictures are opened in the window)";
            return false;
        }
    }
    return true;
}

std::string window_usage() {
    return "usage: orvelo [options]\r\n"
           "\r\n"
           "The window of orvelo: prepare pictures for the device's 160 x 128 screen, send "
           "them,\r\n"
           "set its clock and update its firmware. For a console, use orvelo-cli.\r\n"
           "\r\n"
           "  --simulate-device  work with a simulated device instead of the USB one\r\n"
           "  --serial COMn      open the serial port COMn at start (e.g. COM3)\r\n"
           "  --test-page        show the status icon test page as a second tab\r\n"
           "  --chinese          the texts in Chinese\r\n"
           "  --version          print the version and exit\r\n"
           "  --help, /?         print this help and exit\r\n";
}

}  // namespace orvelo::win32
