#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "platform/windows/win_text.h"

// After windows.h.
#include <shellapi.h>

namespace orvelo {

namespace {

// The stream's own handle, when it is a console: a console shows UTF-16 as it is, while bytes
// would be read in its code page (UTF-8 Chinese in code page 936 or 437 comes out garbled).
HANDLE console_of(std::FILE* stream) {
    const intptr_t os = _get_osfhandle(_fileno(stream));
    HANDLE handle = reinterpret_cast<HANDLE>(os);
    DWORD mode = 0;
    if (os == -1 || handle == nullptr || GetFileType(handle) != FILE_TYPE_CHAR ||
        !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

bool write_console(HANDLE console, std::string_view text) {
    const std::wstring wide = win::widen(text);
    const wchar_t* next = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        // Older consoles take a limited amount per call; a surrogate pair is never split.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 8192));
        if (chunk < left && next[chunk - 1] >= 0xD800 && next[chunk - 1] <= 0xDBFF) --chunk;
        DWORD written = 0;
        if (!WriteConsoleW(console, next, chunk, &written, nullptr) || written == 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

// Every line ends in one CR LF: texts written for every system end their lines in "\n", the
// device's diagnostic lines in "\r\n"; the C library's text mode would make the latter CR CR LF.
std::string with_windows_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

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

bool write_text(std::FILE* stream, std::string_view text) {
    // What the C library holds for the stream goes first, so the order of the lines is kept.
    std::fflush(stream);
    if (HANDLE console = console_of(stream)) return write_console(console, text);
    // Past the C library's text mode, which would add a CR of its own to each "\r\n".
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    const std::string bytes = with_windows_line_ends(text);
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1 << 20));
        if (!WriteFile(handle, next, chunk, &written, nullptr) || written == 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

void use_binary_stdout() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

const char* example_serial_port() {
    return "COM3";
}

}  // namespace orvelo
