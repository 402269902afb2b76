/*
 * Serves file.h through POSIX calls. Names go through as the bytes they are, with no conversion,
 * and a folder or full name that cannot be had falls back to "." or the name given.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/file/file.h"

namespace orvelo {

std::FILE* open_file(const std::string& path, const char* mode, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr && error != nullptr) *error = last_error_text();
    return f;
}

std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return path.string();
}

std::string current_directory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

std::string canonical_name(const std::string& path) {
    char buf[PATH_MAX];
    // realpath needs the whole path to exist, so a file still to be made comes back as given.
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

bool local_time(std::time_t when, std::tm& out) {
    return localtime_r(&when, &out) != nullptr;
}

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) != 0;
}

}  // namespace orvelo
