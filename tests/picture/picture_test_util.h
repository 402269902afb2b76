// Small helpers shared by the picture tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvelo::test {

inline std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string testdata_path(const std::string& relative) {
    return std::string(ORVELO_TESTDATA) + "/" + relative;
}

}  // namespace orvelo::test
