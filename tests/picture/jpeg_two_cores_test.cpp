// Decoding on two threads against decoding on one: the same MCUs, the same picture file and
// the same end on damaged data, whichever thread runs ahead. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/jpeg_test_support.h"
#include "picture/picture_conversion.h"
#include "support/libjpeg_oracle.h"
#include "support/temp_dir.h"

namespace orvelo::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Under ThreadSanitizer, which runs the decoder some thirty times slower, the photos of
// several megapixels are left out: the hand-off is the same for smaller pictures.
#if defined(__SANITIZE_THREAD__)
constexpr bool kLargePictures = false;
#else
constexpr bool kLargePictures = true;
#endif

// The decoder's thread choice for one scope; every other test sees the machine's own.
class Cores {
public:
    explicit Cores(JpegCores cores) { jpeg_decoder_set_cores(cores); }
    ~Cores() { jpeg_decoder_set_cores(JpegCores::Auto); }
    Cores(const Cores&) = delete;
    Cores& operator=(const Cores&) = delete;
};

Transcript decode_with(JpegCores cores, const Bytes& bytes, DecodeOptions options) {
    const Cores scope(cores);
    options.assemble = false;
    return decode_bytes(bytes, options);
}

void expect_same(const Transcript& one, const Transcript& two, const std::string& what) {
    EXPECT_EQ(one.headers, two.headers) << what;
    EXPECT_EQ(one.result, two.result) << what;
    EXPECT_EQ(one.refusal, two.refusal) << what;
    EXPECT_EQ(one.rects.size(), two.rects.size()) << what;
    EXPECT_TRUE(one.mcuHashes == two.mcuHashes) << what;
}

void expect_same_on_both(const Bytes& bytes, const std::string& what, DecodeOptions options = {}) {
    expect_same(decode_with(JpegCores::One, bytes, options),
                decode_with(JpegCores::Two, bytes, options), what);
}

// Noise over gradients, so that most blocks carry many AC coefficients.
Bytes noisy_picture(uint32_t width, uint32_t height, int lumaH, int lumaV, unsigned restart,
                    int components = 3) {
    JpegEncodeParams p;
    p.width = width;
    p.height = height;
    p.components = components;
    p.lumaH = lumaH;
    p.lumaV = lumaV;
    p.quality = 95;
    p.restartInterval = restart;
    std::mt19937 rng(width * 31 + height);
    return libjpeg_encode_to_memory(p, [&](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < width * uint32_t(components); ++x)
            row[x] = uint8_t(x / 7 + y / 3 + rng() % 48);
    });
}

// Where the restart markers of a picture are: the offset of each marker's 0xFF.
std::vector<size_t> restart_markers(const Bytes& bytes) {
    std::vector<size_t> at;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && (bytes[i + 1] & 0xF8) == 0xD0) at.push_back(i);
    return at;
}

TEST(JpegTwoCores, EveryTestPictureGivesTheSameMcus) {
    for (const char* folder : {"jpeg/baseline/", "jpeg/corrupt/", "jpeg/refuse/"}) {
        for (const auto& [path, expect] : manifest_expectations(folder)) {
            const Bytes bytes = read_file_bytes(testdata_path(path));
            const bool large = bytes.size() > 300000;
            if (large && !kLargePictures) continue;
            // Full size and 1/8, the two ways the entropy thread works; 1/2 and 1/4 too
            // where the run is fast enough.
            for (uint8_t scale = 0; scale < (large ? 1 : 4); ++scale) {
                if (!kLargePictures && (scale == 1 || scale == 2)) continue;
                expect_same_on_both(bytes, path + " at scale " + std::to_string(scale),
                                    {.scale = scale});
            }
        }
    }
    struct Shape {
        uint32_t width, height;
        int lumaH, lumaV;
        unsigned restart;
    };
    const Shape shapes[] = {
        {1000, 700, 2, 2, 0},
        {999, 701, 2, 1, 0},
        {777, 555, 1, 1, 7},
        {1001, 333, 2, 2, 1},
    };
    for (const Shape& s : shapes)
        expect_same_on_both(noisy_picture(s.width, s.height, s.lumaH, s.lumaV, s.restart),
                            std::to_string(s.width) + "x" + std::to_string(s.height));
}

// What "jpg.bin" would hold: the checked picture written out.
std::string converted_bytes(JpegCores cores, const std::string& path,
                            const PictureOptions& options) {
    const Cores scope(cores);
    const CheckedPicture picture = check_picture(path, options);
    if (!picture.result.ok) return "refused";
    const TempDir folder("two-cores");
    const std::string name = folder.path("jpg.bin");
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return "cannot write " + name;
    std::string error;
    const bool written = write_picture_file(picture, file, error);
    std::fclose(file);
    return written ? read_file_text(name) : "not written: " + error;
}

TEST(JpegTwoCores, ConversionWritesTheSameFile) {
    const char* photos[] = {
        "jpeg/baseline/large/phone_12mp_4032x3024_420.jpg",
        "jpeg/baseline/large/flower_2268x1512_444.jpg",
        "jpeg/baseline/photoshop_dri25_444_exifthumb_200x200.jpg",
        "jpeg/baseline/iptc_422_exifthumb_640x480.jpg",
        "jpeg/corrupt/scanner_junk_before_rst_1744x2464.jpg",
    };
    PictureOptions crop;
    crop.fit = FitMode::Crop;
    crop.cropAt = std::array<double, 2>{300, 200};
    PictureOptions smoothFit;
    smoothFit.fit = FitMode::Fit;
    smoothFit.smooth = true;
    for (const char* photo : photos) {
        const std::string path = testdata_path(photo);
        if (!kLargePictures && read_file_bytes(path).size() > 300000) continue;
        for (const PictureOptions& options : {PictureOptions{}, crop, smoothFit}) {
            const std::string one = converted_bytes(JpegCores::One, path, options);
            EXPECT_GT(one.size(), 100u) << photo << ": " << one;
            EXPECT_TRUE(one == converted_bytes(JpegCores::Two, path, options)) << photo;
        }
    }
}

// A damaged or cut file ends with the same code, the same reason and the same MCUs on both
// paths, however far the entropy thread had run ahead; and an emit that stops the decoding
// stops it at the same MCU.
TEST(JpegTwoCores, DamageEndsBothPathsAlike) {
    const Bytes photo =
        kLargePictures
            ? read_file_bytes(testdata_path("jpeg/baseline/large/flower_2268x1512_444.jpg"))
            : noisy_picture(600, 400, 1, 1, 0);
    ASSERT_FALSE(photo.empty());
    const Bytes restarts = noisy_picture(800, 600, 2, 2, 3);
    for (const Bytes* original : {&photo, &restarts}) {
        const size_t n = original->size();
        for (size_t keep : {n / 50, n / 3, n - n / 40, n - 3}) {
            const Bytes cut(original->begin(), original->begin() + long(keep));
            expect_same_on_both(cut, "cut to " + std::to_string(keep));
        }
        std::mt19937 rng(7);
        for (int round = 0; round < 6; ++round) {
            Bytes damaged = *original;
            const size_t at = n / 8 + rng() % (n * 3 / 4);
            for (int k = 0; k < 4; ++k) damaged[at + k] = uint8_t(rng());
            damaged[at] = 0xFF;
            damaged[at + 1] = uint8_t(0xC0 + round);  // a marker amid the data
            expect_same_on_both(damaged, "damaged at " + std::to_string(at));
        }
        for (unsigned stop : {1u, 63u, 64u, 5000u})
            expect_same_on_both(*original, "emit stops at " + std::to_string(stop),
                                {.stopAfter = stop});
    }
    // A wrong restart number ends the decoding where the one-thread path ends it.
    Bytes wrong = restarts;
    const uint8_t rst[] = {0xFF, 0xD5};
    const auto marker =
        std::search(wrong.begin() + 600, wrong.end(), std::begin(rst), std::end(rst));
    ASSERT_NE(marker, wrong.end());
    marker[1] = 0xD2;
    const Transcript two = decode_with(JpegCores::Two, wrong, {});
    EXPECT_EQ(two.result, DEC_BAD_DATA);
    EXPECT_EQ(two.refusal, JpegRefusal::BadEntropyData);
    expect_same(decode_with(JpegCores::One, wrong, {}), two, "wrong restart number");
}

// Pictures with restart markers, whose runs of intervals either thread may decode: every
// sampling, intervals from one MCU to more than a row, and runs that are too long to be copied
// (from there on the entropy thread decodes from the input).
TEST(JpegTwoCores, RestartIntervalsGiveTheSameMcus) {
    struct Shape {
        uint32_t width, height;
        int lumaH, lumaV, components;
        unsigned restart;
    };
    const Shape shapes[] = {
        {640, 480, 2, 2, 3, 1},     // runs of 128 intervals
        {1000, 700, 2, 2, 3, 63},   // runs of three intervals, the last one short
        {1000, 704, 2, 2, 3, 63},   // the last run one interval
        {960, 720, 2, 1, 3, 60},    // 4:2:2, an interval a row
        {777, 555, 1, 1, 3, 200},   // 4:4:4, intervals longer than a row
        {1280, 960, 1, 1, 1, 160},  // greyscale, an interval a row
        {600, 400, 2, 2, 3, 150},   // three runs only, the last one the tail
    };
    for (const Shape& s : shapes) {
        const Bytes bytes =
            noisy_picture(s.width, s.height, s.lumaH, s.lumaV, s.restart, s.components);
        ASSERT_FALSE(bytes.empty());
        for (const uint8_t scale : {uint8_t(0), uint8_t(3)})
            expect_same_on_both(bytes,
                                std::to_string(s.width) + "x" + std::to_string(s.height) +
                                    " restart " + std::to_string(s.restart) + " at scale " +
                                    std::to_string(scale),
                                {.scale = scale});
    }
    if (!kLargePictures) return;
    // Intervals of some 600 KB each: more than a run's copy may hold.
    JpegEncodeParams p;
    p.width = 2000;
    p.height = 1500;
    p.lumaH = p.lumaV = 1;
    p.quality = 98;
    p.restartInterval = 15000;
    std::mt19937 rng(3);
    const Bytes large = libjpeg_encode_to_memory(p, [&](uint32_t, uint8_t* row) {
        for (uint32_t x = 0; x < p.width * 3; ++x) row[x] = uint8_t(rng());
    });
    ASSERT_GT(large.size(), size_t(4) * 300000);
    expect_same_on_both(large, "intervals longer than a run's copy");
}

// The band hand-off with either thread the slow one: a read that yields now and then holds
// the entropy thread back, an emit that yields holds the caller's thread back, so that each
// waits for the other in turn.
struct SlowSide {
    JpegMemoryInput input;
    unsigned reads = 0;
    unsigned emits = 0;
    unsigned readPause;  // yield on every n-th read; 0 never
    unsigned emitPause;
    uint64_t hash = 0xcbf29ce484222325ull;
};

unsigned slow_read(JpegDecoder* d, uint8_t* buffer, unsigned count) {
    auto& s = *static_cast<SlowSide*>(d->device);
    if (s.readPause != 0 && ++s.reads % s.readPause == 0) std::this_thread::yield();
    return jpeg_memory_read(s.input, buffer, count);
}

int slow_emit(JpegDecoder* d, const uint8_t* pixels, const JpegRect& r) {
    auto& s = *static_cast<SlowSide*>(d->device);
    if (s.emitPause != 0 && ++s.emits % s.emitPause == 0) std::this_thread::yield();
    const size_t bytes = size_t(r.right - r.left + 1) * size_t(r.bottom - r.top + 1) * 3;
    for (size_t i = 0; i < bytes; ++i) s.hash = (s.hash ^ pixels[i]) * 0x100000001b3ull;
    s.hash = (s.hash ^ r.left ^ (uint64_t(r.top) << 16)) * 0x100000001b3ull;
    return 1;
}

// The hash of the emitted MCUs with the decoding's end (result and refusal) folded in.
uint64_t decode_slowly(const Bytes& bytes, JpegCores cores, unsigned readPause,
                       unsigned emitPause) {
    const Cores scope(cores);
    SlowSide side{{bytes.data(), bytes.size(), 0}, 0, 0, readPause, emitPause};
    std::vector<uint8_t> pool(kJpegPoolSize);
    JpegDecoder d;
    if (jpeg_decoder_parse_headers(&d, slow_read, pool.data(), kJpegPoolSize, &side) != DEC_OK)
        return 0;
    const JpegResult r = jpeg_decoder_decode(&d, slow_emit, 0);
    return (side.hash ^ r ^ uint64_t(d.refusal) << 8) * 0x100000001b3ull;
}

TEST(JpegTwoCores, BandsPassWhicheverThreadIsAhead) {
    // Without restart markers, and with them (runs of intervals on either thread).
    for (unsigned restart : {0u, 40u}) {
        const Bytes picture = noisy_picture(640, 480, 2, 2, restart);
        const uint64_t expected = decode_slowly(picture, JpegCores::One, 0, 0);
        ASSERT_GT(expected, 1u);
        struct Pauses {
            unsigned read, emit;
        };
        for (const Pauses p : {Pauses{0, 0}, Pauses{1, 0}, Pauses{0, 1}, Pauses{3, 5}})
            EXPECT_EQ(decode_slowly(picture, JpegCores::Two, p.read, p.emit), expected)
                << "restart " << restart << ", read pause " << p.read << ", emit pause " << p.emit;
    }
}

// Damage around the restart markers, inside a run of intervals and at its end, wherever the
// run is decoded (a read that yields holds the entropy thread back, so that the caller's thread
// takes most runs): a marker missing, one too many, one out of turn, fill bytes before one,
// another marker in place of one, and the picture cut right after one.
void expect_same_on_both_sides(const Bytes& bytes, const std::string& what) {
    expect_same_on_both(bytes, what);
    EXPECT_EQ(decode_slowly(bytes, JpegCores::One, 0, 0),
              decode_slowly(bytes, JpegCores::Two, 1, 0))
        << what << ", entropy thread held back";
}

TEST(JpegTwoCores, DamageAtRestartMarkersEndsBothPathsAlike) {
    // Runs of six intervals: marker 5 ends the first.
    const Bytes original = noisy_picture(800, 600, 2, 2, 25);
    const std::vector<size_t> markers = restart_markers(original);
    ASSERT_GT(markers.size(), 60u);
    for (size_t pick : {size_t(4), size_t(5), size_t(11), markers.size() / 2, markers.size() - 2}) {
        const size_t at = markers[pick];
        const std::string where = " at marker " + std::to_string(pick);
        Bytes missing = original;
        missing.erase(missing.begin() + long(at), missing.begin() + long(at) + 2);
        expect_same_on_both_sides(missing, "missing" + where);
        Bytes extra = original;
        const size_t middle = (at + markers[pick + 1]) / 2;
        const uint8_t rst[] = {0xFF, 0xD0};
        extra.insert(extra.begin() + long(middle), std::begin(rst), std::end(rst));
        expect_same_on_both_sides(extra, "extra" + where);
        Bytes turn = original;
        turn[at + 1] = uint8_t(0xD0 | ((turn[at + 1] + 3) & 7));
        expect_same_on_both_sides(turn, "out of turn" + where);
        Bytes fill = original;
        const uint8_t ff[] = {0xFF, 0xFF, 0xFF};
        fill.insert(fill.begin() + long(at), std::begin(ff), std::end(ff));
        expect_same_on_both_sides(fill, "fill bytes" + where);
        Bytes other = original;
        other[at + 1] = 0xD9;
        expect_same_on_both_sides(other, "end of image" + where);
        const Bytes cut(original.begin(), original.begin() + long(at) + 2);
        expect_same_on_both_sides(cut, "cut" + where);
        for (unsigned stop : {unsigned(pick) * 25 + 1, unsigned(pick) * 25 + 30})
            expect_same_on_both(original, "emit stops at " + std::to_string(stop),
                                {.stopAfter = stop});
    }
    // No markers at all where the header asks for them.
    Bytes none = original;
    for (auto it = markers.rbegin(); it != markers.rend(); ++it)
        none.erase(none.begin() + long(*it), none.begin() + long(*it) + 2);
    expect_same_on_both_sides(none, "no markers");
}

// An emit that throws reaches the caller with the entropy thread stopped and joined (a thread
// left running would end the program).
int throwing_emit(JpegDecoder* d, const uint8_t*, const JpegRect&) {
    auto& s = *static_cast<SlowSide*>(d->device);
    if (++s.emits == 50) throw std::runtime_error("emit gave up");
    return 1;
}

TEST(JpegTwoCores, AnEmitThatThrowsLeavesNoThreadBehind) {
    const Cores scope(JpegCores::Two);
    for (int round = 0; round < 4; ++round) {
        const Bytes picture = noisy_picture(640, 480, 2, 2, round % 2 == 0 ? 0 : 5);
        SlowSide side{{picture.data(), picture.size(), 0}, 0, 0, 0, 0};
        std::vector<uint8_t> pool(kJpegPoolSize);
        JpegDecoder d;
        ASSERT_EQ(jpeg_decoder_parse_headers(&d, slow_read, pool.data(), kJpegPoolSize, &side),
                  DEC_OK);
        EXPECT_THROW(jpeg_decoder_decode(&d, throwing_emit, 0), std::runtime_error);
        EXPECT_EQ(side.emits, 50u);
    }
}

}  // namespace
}  // namespace orvelo::test
