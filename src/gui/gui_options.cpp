/*
 * Sorts the command line one argument at a time. take_window_option sees each argument first; what
 * it leaves is matched here, refused, or collected in qtArgs in its original order. The first
 * error ends the parsing, and whatever was stored in `options` before it stays there.
 */
#include "gui/gui_options.h"

#include "app/texts/text_fill.h"
#include "platform/console.h"

namespace orvelo {

bool parse_gui_options(const std::vector<std::string>& args, GuiOptions& options,
                       std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const OptionTaken taken = take_window_option(args, i, options, error);
        if (taken == OptionTaken::Error) return false;
        if (taken == OptionTaken::Yes) continue;
        const std::string& a = args[i];
        if (a == "--quit-on-first-paint") {
            options.quitOnFirstPaint = true;
        } else if (a.rfind("--", 0) == 0) {
            // rfind from position 0 matches only a leading "--", so "--foo" ends here while "-foo"
            // and bare words go on to qtArgs.
            error = "unknown option " + a;
            return false;
        } else {
            // "-style" followed by "--x" stores both, because the value skips the checks above; as
            // the last argument, "-style" is stored alone.
            options.qtArgs.push_back(a);
            // Qt's options that take a value: keep the value with them.
            if ((a == "-platform" || a == "-style" || a == "-display" || a == "-qwindowtitle" ||
                 a == "-qwindowgeometry") &&
                i + 1 < args.size())
                options.qtArgs.push_back(args[++i]);
        }
    }
    return true;
}

std::string gui_usage() {
    return fill_in(
        "usage: orvelo [options]\n"
        "\n"
        "The window of orvelo: prepare pictures for the device's 160 x 128 screen, send them,\n"
        "set its clock and update its firmware. For a terminal, use orvelo-cli.\n"
        "\n"
        "  --simulate-device  work with a simulated device instead of the USB one\n"
        "  --serial DEVICE    open the serial port DEVICE at start (e.g. {0})\n"
        "  --test-page        show the status icon test page as a second tab\n"
        "  --chinese          the texts in Chinese\n"
        "  --version          print the version and exit\n"
        "  --help             print this help and exit\n",
        {example_serial_port()});
}

}  // namespace orvelo
