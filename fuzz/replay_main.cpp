// Replays a fuzz target's seeds and kept regressions through its entry point, as an ordinary
// test: each file must come back (an error at most), never end the process. The folders to
// read are the arguments; a folder that does not exist is empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> g_folders;

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzReplay, EverySeedAndKeptRegressionReturns) {
    size_t replayed = 0;
    for (const auto& folder : g_folders) {
        for (const auto& file : files_in(folder)) {
            SCOPED_TRACE(file.string());
            std::ifstream in(file, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            ASSERT_TRUE(in.good() || in.eof());
            // A copy of its own, so that a read past the end lands outside the file's bytes.
            const std::vector<uint8_t> copy = bytes;
            LLVMFuzzerTestOneInput(copy.data(), copy.size());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u) << "no seeds found";
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) g_folders.emplace_back(argv[i]);
    return RUN_ALL_TESTS();
}
