// A folder of its own for one test, made empty and removed with everything in it afterwards,
// even files and folders the test made read-only. Names are UTF-8 on every system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file/file.h"

namespace orvelo::test {

class TempDir {
public:
    // `name` tells the folder apart in the system's temp folder; a random number keeps tests
    // that run at the same time (ctest -j) apart.
    explicit TempDir(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() /
                 path_from_utf8("orvelo-" + name + "-" + std::to_string(std::random_device{}()))) {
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

    const std::filesystem::path& folder() const { return m_path; }
    // The UTF-8 name of `name` inside the folder; "" names the folder itself.
    std::string path(const std::string& name) const {
        return path_to_utf8(m_path / path_from_utf8(name));
    }
    // Writes `bytes` to `name` inside the folder and returns its UTF-8 name.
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
