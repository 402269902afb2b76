// orvelo-cli: the hub from a terminal.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "platform/console.h"
#include "platform/trace.h"

namespace orvelo::cli {
namespace {

void print_help() {
    print_text(stdout, "%s", help_text().c_str());
}

}  // namespace

// Reads global options up to the first word that is not one, then passes the rest on unparsed. For
// "--serial P display x" the loop stops at i = 3, so name is "display" and args holds just "x".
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
            // The next word is taken as it is, even if it starts with "--"; the extra step keeps
            // the loop from reading it again.
            options.serialPort = argv[++i];
        } else if (std::strcmp(a, "--trace") == 0) {
            set_trace_enabled(true);
        } else if (std::strcmp(a, "--simulate-device") == 0) {
            options.simulate = true;
        } else if (a[0] == '-' && a[1] == '-') {
            return usage_error(std::string("unknown option '") + a + "'");
        } else {
            // A word with a single dash, such as "-x", also ends the loop and is then looked up as
            // a command name.
            break;
        }
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (!options.serialPort.empty() && options.simulate)
        return usage_error("--serial and --simulate-device exclude each other");
    if (i >= argc) return usage_error("no command given");
    const std::string name = argv[i];
    const Args args(argv + i + 1, argv + argc);
    const Command* command = find_command(name);
    if (command == nullptr) return usage_error("unknown command '" + name + "'");
    if (const std::string unknown = unknown_option(*command, args); !unknown.empty())
        return usage_error("unknown option '" + unknown + "' for " + name);
    return command->run(options, args);
}

}  // namespace orvelo::cli

int main(int argc, char** argv) {
    std::vector<std::string> args = orvelo::utf8_arguments(argc, argv);
    // The pointers refer to the strings in args, which must stay alive and unchanged until run()
    // returns. The closing null mirrors argv[argc] and is not counted in the size passed.
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return orvelo::cli::run(static_cast<int>(args.size()), pointers.data());
}
