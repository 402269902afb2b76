/*
 * Serves file.h through wide-character calls: UTF-8 names are widened on the way in and narrowed
 * on the way out.
 */
#include <io.h>

#include <cerrno>
#include <system_error>

#include "platform/file/file.h"
#include "platform/windows/win_text.h"

namespace orvelo {

std::FILE* open_file(const std::string& path, const char* mode, std::string* error) {
    std::FILE* f = _wfopen(win::widen(path).c_str(), win::widen(mode).c_str());
    if (f == nullptr && error != nullptr) *error = last_error_text();
    return f;
}

std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(win::widen(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return win::narrow(path.native());
}

std::string current_directory() {
    // The first call returns the size with the closing null, the second the length without it: 5,
    // then 4 for "C:\a". A second result not below the first means the folder's name grew in
    // between.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return ".";
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetCurrentDirectoryW(needed, buffer.data());
    if (n == 0 || n >= needed) return ".";
    buffer.resize(n);
    return win::narrow(buffer);
}

std::string canonical_name(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::canonical(path_from_utf8(path), ec);
    return ec ? path : path_to_utf8(full);
}

bool local_time(std::time_t when, std::tm& out) {
    // Takes the result first and returns 0 on success, unlike localtime_r.
    return localtime_s(&out, &when) == 0;
}

bool stdout_is_terminal() {
    return _isatty(_fileno(stdout)) != 0;
}

}  // namespace orvelo
