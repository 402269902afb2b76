// orvelo: the window. Options are read before Qt starts, so that --help, --version and a
// missing display are answered in words on the terminal.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/corvelo_app.h"
#include "gui/gui_options.h"

int main(int argc, char** argv) {
    using namespace orvelo;
    const std::vector<std::string> args(argv + 1, argv + argc);
    GuiOptions options;
    std::string error;
    if (!parse_gui_options(args, options, error)) {
        std::fprintf(stderr, "orvelo: %s\n(orvelo --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(gui_usage().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("orvelo %s\n", ORVELO_VERSION);
        return 0;
    }
    if (!display_available(options)) {
        std::fprintf(stderr,
                     "orvelo: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "unset); from a terminal, use orvelo-cli\n");
        return 1;
    }
    std::vector<char*> qtArgv{argv[0]};
    std::vector<std::string> qtArgs = options.qtArgs;
    for (std::string& a : qtArgs) qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication app(qtArgc, qtArgv.data());
    return CorveloApp(options).InitInstance();
}
