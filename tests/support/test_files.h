// Files of the tests: the shared test pictures, whole files read by UTF-8 name, and the
// system's own words for a missing file. Names are UTF-8 strings on every system, turned into
// paths by the platform's file layer (not by the system's narrow code page).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file/file.h"
#ifdef _WIN32
#include "platform/windows/win_text.h"
#endif

namespace orvelo::test {

// A file of the shared test pictures (the folder the build names in ORVELO_TESTDATA).
inline std::string testdata_path(const std::string& relative) {
    return std::string(ORVELO_TESTDATA) + "/" + relative;
}

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same as text, for files the program writes as text.
inline std::string read_file_text(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// The system's words for a file that is not there.
inline std::string no_such_file_words() {
#ifdef _WIN32
    return win::error_text(ERROR_FILE_NOT_FOUND);
#else
    return std::strerror(ENOENT);
#endif
}

}  // namespace orvelo::test
