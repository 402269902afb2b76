#include "platform/console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/windows/win_text.h"

// After windows.h.
#include <shellapi.h>

namespace orvelo {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(win::narrow(wide[i]));
    LocalFree(wide);
    return args;
}

void use_utf8_console() {
    SetConsoleOutputCP(CP_UTF8);
}

void use_binary_stdout() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

const char* example_serial_port() {
    return "COM3";
}

}  // namespace orvelo
