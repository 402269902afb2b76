// orvelo: the window. Options are read before Qt starts, so that --help, --version and a
// missing display are answered in words on the terminal.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/corvelo_app.h"
#include "gui/gui_options.h"

namespace {

// Qt's messages while it connects to the display: kept back, and if the connection fails, the
// platform plugin's page of advice is replaced by one line that says what to do instead.
QtMessageHandler g_previousHandler = nullptr;
std::vector<std::string> g_heldMessages;

void hold_startup_message(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "orvelo: cannot open the window on the display (%s); from a terminal, use "
                     "orvelo-cli\n",
                     qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
                         ? qPrintable("WAYLAND_DISPLAY=" + qEnvironmentVariable("WAYLAND_DISPLAY"))
                         : qPrintable("DISPLAY=" + qEnvironmentVariable("DISPLAY")));
        std::_Exit(1);
    }
    g_heldMessages.push_back(qFormatLogMessage(type, context, msg).toStdString());
}

}  // namespace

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
    g_previousHandler = qInstallMessageHandler(hold_startup_message);
    QApplication app(qtArgc, qtArgv.data());
    qInstallMessageHandler(g_previousHandler);
    for (const std::string& line : g_heldMessages) std::fprintf(stderr, "%s\n", line.c_str());
    return CorveloApp(options).InitInstance();
}
