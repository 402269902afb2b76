/*
 * Matches one argument against the shared options, records it in WindowOptions and tells the
 * caller whether it was taken, unknown or wrong.
 */
#include "app/window_options.h"

#include "platform/console.h"

namespace orvelo {

OptionTaken take_window_option(const std::vector<std::string>& args, size_t& i,
                               WindowOptions& options, std::string& error) {
    const std::string& a = args[i];
    if (a == "--simulate-device") {
        options.simulateDevice = true;
    } else if (a == "--serial" || a.rfind("--serial=", 0) == 0) {
        if (a == "--serial")
            options.serialPort = i + 1 < args.size() ? args[++i] : std::string();
        else
            options.serialPort = a.substr(9);
        // Catches a --serial at the end of the line, an empty value after it and a bare
        // "--serial=" alike.
        if (options.serialPort.empty()) {
            error = std::string("--serial needs a port, e.g. --serial ") + example_serial_port();
            return OptionTaken::Error;
        }
    } else if (a == "--test-page") {
        options.testPage = true;
    } else if (a == "--chinese") {
        options.chinese = true;
    } else if (a == "--version") {
        options.showVersion = true;
    } else if (a == "--help" || a == "-h") {
        options.showHelp = true;
    } else if (a.rfind('-', 0) != 0) {
        // An empty argument lands here too, having no leading dash.
        error = "unexpected argument " + a + " (pictures are opened in the window)";
        return OptionTaken::Error;
    } else {
        // An unknown dash option is left to the caller, with i, options and error untouched.
        return OptionTaken::No;
    }
    return OptionTaken::Yes;
}

}  // namespace orvelo
