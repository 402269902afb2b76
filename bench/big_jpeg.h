// The pictures the whole-process benchmarks feed orvelo-cli and djpeg: the 12 MP phone photo
// from the test data and a 280-megapixel JPEG made here once with cjpeg, streamed to it row by
// row so that making it needs no more memory than reading it does.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvelo::bench {

constexpr unsigned kBigWidth = 20000;
constexpr unsigned kBigHeight = 14000;  // 280 megapixels

inline std::string phone_photo_path() {
    return std::string(ORVELO_TESTDATA) + "/jpeg/baseline/large/phone_12mp_4032x3024_420.jpg";
}

// Fills row `y`: kBigWidth pixels of `channels` bytes each.
using BigRowFill = std::function<void(unsigned y, unsigned char* row)>;

// Makes the big picture at `path` with cjpeg and `cjpegOptions` unless it is there already,
// from a PGM (1 channel) or PPM (3 channels) stream. False, said on stderr, when cjpeg failed.
inline bool ensure_big_jpeg(const std::string& path, const char* kind, const char* cjpegOptions,
                            unsigned channels, const BigRowFill& fill) {
    if (std::filesystem::exists(path)) return true;
    std::printf("making a %u x %u %s JPEG with cjpeg ...\n", kBigWidth, kBigHeight, kind);
    const std::string command = std::string("cjpeg ") + cjpegOptions + " -outfile '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "w");
    bool ok = pipe != nullptr;
    if (ok) {
        std::fprintf(pipe, "P%c\n%u %u\n255\n", channels == 1 ? '5' : '6', kBigWidth, kBigHeight);
        std::vector<unsigned char> row(size_t(kBigWidth) * channels);
        for (unsigned y = 0; y < kBigHeight; ++y) {
            fill(y, row.data());
            if (std::fwrite(row.data(), 1, row.size(), pipe) != row.size()) break;
        }
        ok = pclose(pipe) == 0;
    }
    if (!ok) std::fprintf(stderr, "cjpeg could not make %s\n", path.c_str());
    return ok;
}

}  // namespace orvelo::bench
