// Small helpers shared by the picture tests. Names are UTF-8 strings on every system, turned
// into paths by the platform's file layer (not by the system's narrow code page).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/file/file.h"
#ifdef _WIN32
#include "platform/windows/win_text.h"
#endif

namespace orvelo::test {

inline std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system's words for a file that is not there.
inline std::string no_such_file_words() {
#ifdef _WIN32
    return win::error_text(ERROR_FILE_NOT_FOUND);
#else
    return std::strerror(ENOENT);
#endif
}

inline std::string testdata_path(const std::string& relative) {
    return std::string(ORVELO_TESTDATA) + "/" + relative;
}

// A folder of its own for one test, removed with everything in it afterwards.
class TempDir {
public:
    explicit TempDir(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() /
                 ("orvelo-" + name + "-" + std::to_string(std::random_device{}()))) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const {
        return path_to_utf8(m_path / path_from_utf8(name));
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(m_path / path_from_utf8(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

private:
    std::filesystem::path m_path;
};

}  // namespace orvelo::test
