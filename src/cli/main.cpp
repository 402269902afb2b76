// orvelo-cli: the hub from a terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "platform/console.h"
#include "platform/trace.h"

namespace orvelo::cli {
namespace {

constexpr Command kCommands[] = {
    {"list", "",
     "show the device's HID interfaces (and whether they can be opened) and the serial ports",
     cmd_list},
    {"sync-time", "", "set the device clock to this computer's local time", cmd_sync_time},
    {"display", "0|1", "show the time (0) or the pictures (1)", cmd_display},
    {"icons", "MASK", "show the status icons of a 16-bit mask", cmd_icons},
    {"battery", "VALUE|normal|charging", "show a battery state (0..255)", cmd_battery},
    {"format", "", "clear the device's picture storage", cmd_format},
    {"send-picture", "[--slot 1|2] [--device-screen PNG] [FILE]",
     "download FILE (default jpg.bin) as the power-on picture (1) or a loop picture (2); "
     "with --simulate-device, --device-screen writes what the device then shows",
     cmd_send_picture},
    {"send-firmware", "FILE", "download a firmware file (*.lin or *.img)", cmd_send_firmware},
    {"convert",
     "PICTURE [-o FILE] [--preview PNG] [--frames DIR] [--fit stretch|crop|fit] "
     "[--background RRGGBB] [--crop-at X,Y] [--smooth] [--gif-fit]",
     "make jpg.bin (or FILE) from a JPEG or GIF; PNG previews of the 160 x 128 screen; "
     "- as FILE or PNG is standard output. --fit: stretch (the default) fills the screen "
     "whatever the shape, crop fills it keeping the shape (around X,Y, the centre by default), "
     "fit shows the whole picture on a background (black by default); --smooth averages every "
     "pixel the screen pixel covers; --gif-fit rewrites a GIF larger than the screen to fit it",
     cmd_convert},
    {"inspect", "PICTURE [--dump FILE.ppm]",
     "tell a picture's format, size and sampling and whether it can be converted (exit 1 if "
     "not); --dump writes the decoded JPEG as a PPM file (- for standard output)",
     cmd_inspect},
};

void print_help() {
    print_text(stdout,
               "Usage: orvelo-cli [--serial DEVICE | --simulate-device] COMMAND [ARGS]\n"
               "\n"
               "Talks to the USB picture device over HID (the default), a serial port or a\n"
               "simulated device, and prepares pictures for it.\n"
               "\n"
               "Options:\n"
               "  --serial DEVICE      use the serial port DEVICE (for example %s)\n"
               "  --simulate-device    use a simulated device instead of hardware\n"
               "  --trace              print the link's diagnostic lines\n"
               "  --help               show this help\n"
               "  --version            show the version\n"
               "\n"
               "Commands:\n",
               example_serial_port());
    for (const Command& c : kCommands) {
        if (c.run == nullptr) continue;
        std::string head = std::string(c.name) + " " + std::string(c.synopsis);
        print_text(stdout, "  %-30s %.*s\n", head.c_str(), static_cast<int>(c.summary.size()),
                   c.summary.data());
    }
    print_text(stdout,
               "\nExit status: 0 done, 1 failed, 2 usage error, 3 the link could not be opened.\n");
}

}  // namespace

int usage_error(const std::string& message) {
    print_text(stderr, "orvelo-cli: %s\nTry 'orvelo-cli --help' for more information.\n",
               message.c_str());
    return kExitUsage;
}

int report_error(const std::string& message, int code) {
    print_text(stderr, "orvelo-cli: %s\n", message.c_str());
    return code;
}

bool parse_number(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(digits, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

int run(int argc, char** argv) {
    GlobalOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const char* a = argv[i];
        // "/?" is how Windows programs are asked for help.
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0 ||
            std::strcmp(a, "/?") == 0) {
            print_help();
            return kExitOk;
        } else if (std::strcmp(a, "--version") == 0) {
            print_text(stdout, "orvelo-cli %s\n", ORVELO_VERSION);
            return kExitOk;
        } else if (std::strcmp(a, "--serial") == 0) {
            if (i + 1 >= argc)
                return usage_error(std::string("--serial needs a device, e.g. ") +
                                   example_serial_port());
            options.serialPort = argv[++i];
        } else if (std::strcmp(a, "--trace") == 0) {
            set_trace_enabled(true);
        } else if (std::strcmp(a, "--simulate-device") == 0) {
            options.simulate = true;
        } else if (a[0] == '-' && a[1] == '-') {
            return usage_error(std::string("unknown option '") + a + "'");
        } else {
            break;
        }
    }
    if (!options.serialPort.empty() && options.simulate)
        return usage_error("--serial and --simulate-device exclude each other");
    if (i >= argc) return usage_error("no command given");
    const std::string name = argv[i];
    Args args(argv + i + 1, argv + argc);
    for (const Command& c : kCommands) {
        if (c.run != nullptr && c.name == name) return c.run(options, args);
    }
    return usage_error("unknown command '" + name + "'");
}

}  // namespace orvelo::cli

int main(int argc, char** argv) {
    std::vector<std::string> args = orvelo::utf8_arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return orvelo::cli::run(static_cast<int>(args.size()), pointers.data());
}
