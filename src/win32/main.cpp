// orvelo.exe: the window. The options are read first, so that --help and --version answer in
// the console the program was started from.
#include <string>
#include <vector>

#include "platform/console.h"
#include "win32/win32_app.h"
#include "win32/win32_common.h"
#include "win32/win32_options.h"

namespace {

// A program of the window subsystem has no console of its own: it writes to the one it was
// started from, if any, else shows the text in a message box.
void show_text(const std::string& textUtf8, bool error) {
    AttachConsole(ATTACH_PARENT_PROCESS);
    HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    const std::wstring wide = orvelo::win::widen(textUtf8);
    DWORD mode = 0;
    DWORD written = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else if (out != nullptr && out != INVALID_HANDLE_VALUE &&
               GetFileType(out) != FILE_TYPE_UNKNOWN) {
        WriteFile(out, textUtf8.data(), static_cast<DWORD>(textUtf8.size()), &written, nullptr);
    } else {
        MessageBoxW(nullptr, wide.c_str(), L"orvelo",
                    MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvelo;
    std::vector<std::string> args = utf8_arguments(argc, argv);
    if (!args.empty()) args.erase(args.begin());
    WindowOptions options;
    std::string error;
    if (!win32::parse_window_options(args, options, error)) {
        show_text("orvelo: " + error + "\r\n(orvelo --help lists the options)\r\n", true);
        return 2;
    }
    if (options.showHelp) {
        show_text(win32::window_usage(), false);
        return 0;
    }
    if (options.showVersion) {
        show_text(std::string("orvelo ") + ORVELO_VERSION + "\r\n", false);
        return 0;
    }
    // Ctrl+C in the console the window was started from closes it as the close box does.
    AttachConsole(ATTACH_PARENT_PROCESS);
    return win32::run_window(options);
}
