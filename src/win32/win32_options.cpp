/*
 * Turns the window program's arguments into WindowOptions and supplies its help text. The parser
 * settles arguments that start with a slash itself and passes the others to take_window_option,
 * stopping at the first one that is refused.
 */
#include "win32/win32_options.h"

#include "app/texts/text_fill.h"
#include "platform/console.h"

namespace orvelo::win32 {

// An empty list gives true with options untouched. On false, options may already hold what came
// earlier: "/?" followed by "/x" sets showHelp, then fails with "unknown option /x".
bool parse_window_options(const std::vector<std::string>& args, WindowOptions& options,
                          std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "/?") {
            options.showHelp = true;
            continue;
        }
        // Windows' own way of writing options is not taken for a file name.
        const OptionTaken taken =
            a.rfind('/', 0) == 0 ? OptionTaken::No : take_window_option(args, i, options, error);
        // Here error goes back to the caller as take_window_option left it.
        if (taken == OptionTaken::Error) return false;
        if (taken == OptionTaken::No) {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

std::string window_usage() {
    return fill_in(
        "usage: orvelo [options]\r\n"
        "\r\n"
        "The window of orvelo: prepare pictures for the device's 160 x 128 screen, send "
        "them,\r\n"
        "set its clock and update its firmware. For a console, use orvelo-cli.\r\n"
        "\r\n"
        "  --simulate-device  work with a simulated device instead of the USB one\r\n"
        "  --serial COMn      open the serial port COMn at start (e.g. {0})\r\n"
        "  --test-page        show the status icon test page as a second tab\r\n"
        "  --chinese          the texts in Chinese\r\n"
        "  --version          print the version and exit\r\n"
        "  --help, /?         print this help and exit\r\n",
        {example_serial_port()});
}

}  // namespace orvelo::win32
