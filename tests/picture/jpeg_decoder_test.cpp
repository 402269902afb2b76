// Behaviour of the JPEG decoder at its edges: refused and damaged files, restart markers,
// stuffing, scales, the emit callback, and hand-built streams for the cases real files
// rarely show.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/texts/picture_words.h"
#include "picture/jpeg/jpeg_colour.h"
#include "picture/jpeg/jpeg_idct.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/jpeg_test_support.h"

namespace orvelo::test {
namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void append_segment(Bytes& out, uint8_t marker, const Bytes& body) {
    const size_t length = body.size() + 2;
    append(out, {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// A tiny greyscale (or 4:4:4) stream with one quantisation table of ones and small Huffman
// tables, so that the entropy-coded bits of a test can be written out by hand:
//   DC codes: 00 -> size 0, 01 -> size 8, 10 -> size 11
//   AC codes: 0 -> EOB, 10 -> ZRL (16 zeros), 110 -> run 0 size 1
struct TinyJpeg {
    uint16_t width = 8;
    uint16_t height = 8;
    uint8_t components = 1;
    uint16_t restartInterval = 0;
    Bytes entropy;

    Bytes build() const {
        Bytes out = {0xFF, 0xD8};
        Bytes dqt = {0x00};  // 8-bit precision, table 0
        dqt.resize(65, 1);
        append_segment(out, 0xDB, dqt);
        Bytes sof = {
            8,         uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width),
            components};
        for (uint8_t c = 0; c < components; ++c) append(sof, {uint8_t(c + 1), 0x11, 0x00});
        append_segment(out, 0xC0, sof);
        for (uint8_t id = 0; id < 2; ++id) {
            Bytes dc = {
                uint8_t(0x00 | id), 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 11};
            append_segment(out, 0xC4, dc);
            Bytes ac = {uint8_t(0x10 | id),
                        1,
                        1,
                        1,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0x00,
                        0xF0,
                        0x01};
            append_segment(out, 0xC4, ac);
        }
        if (restartInterval != 0)
            append_segment(out, 0xDD, {uint8_t(restartInterval >> 8), uint8_t(restartInterval)});
        Bytes sos = {components};
        for (uint8_t c = 0; c < components; ++c)
            append(sos, {uint8_t(c + 1), uint8_t(c == 0 ? 0x00 : 0x11)});
        append(sos, {0, 63, 0});
        append_segment(out, 0xDA, sos);
        out.insert(out.end(), entropy.begin(), entropy.end());
        append(out, {0xFF, 0xD9});
        return out;
    }
};

Bytes file(const std::string& rel) {
    return read_file_bytes(testdata_path(rel));
}

struct ExpectedResult {
    const char* file;
    JpegResult result;
    JpegRefusal refusal;
};

// Every refused picture fails in the headers, before a pixel, with the reason a user needs.
TEST(JpegRefusedFiles, GiveTheirCodeAndReason) {
    const ExpectedResult cases[] = {
        {"jpeg/refuse/12bit_sof1_ijg_420.jpg", DEC_UNSUPPORTED, JpegRefusal::Extended},
        {"jpeg/refuse/arith_sof9_ijg_420.jpg", DEC_UNSUPPORTED, JpegRefusal::Arithmetic},
        {"jpeg/refuse/cmyk_sof0_adobe0_32x32.jpg", DEC_UNSUPPORTED, JpegRefusal::Cmyk},
        // 16-bit quantisation tables are reported as bad data, as every such table is.
        {"jpeg/refuse/dqt16_sof1_hopper_128x128.jpg", DEC_BAD_DATA, JpegRefusal::Extended},
        {"jpeg/refuse/lossless_sof3_8bit_3comp.jpg", DEC_UNSUPPORTED, JpegRefusal::Lossless},
        {"jpeg/refuse/prog_sof2_ijg_420.jpg", DEC_UNSUPPORTED, JpegRefusal::Progressive},
        {"jpeg/refuse/sampling_1x1_2x2_2x2_2268x1512.jpg", DEC_UNSUPPORTED, JpegRefusal::Sampling},
        {"jpeg/refuse/sampling_1x2_440_150x103.jpg", DEC_UNSUPPORTED, JpegRefusal::Sampling},
        {"jpeg/refuse/sampling_1x3_100x75.jpg", DEC_UNSUPPORTED, JpegRefusal::Sampling},
        {"jpeg/refuse/sampling_2x2_2x1_1x1_100x75.jpg", DEC_UNSUPPORTED, JpegRefusal::Sampling},
        {"jpeg/refuse/sampling_4x1_411_150x103.jpg", DEC_UNSUPPORTED, JpegRefusal::Sampling},
    };
    for (const auto& [path, expect] : manifest_expectations("jpeg/refuse/")) {
        const auto* c = std::find_if(std::begin(cases), std::end(cases),
                                     [&](const ExpectedResult& e) { return path == e.file; });
        ASSERT_NE(c, std::end(cases)) << "no expected code for " << path;
        const Transcript t = decode_bytes(file(path));
        EXPECT_EQ(t.headers, c->result) << path;
        EXPECT_EQ(t.refusal, c->refusal) << path;
        EXPECT_TRUE(t.rects.empty()) << path;
    }
    EXPECT_EQ(jpeg_result_words(DEC_UNSUPPORTED, JpegRefusal::Progressive, Language::kEnglish),
              "progressive JPEG: not supported, save it as baseline");
    EXPECT_EQ(jpeg_result_words(DEC_UNSUPPORTED, JpegRefusal::Cmyk, Language::kEnglish),
              "CMYK: not supported");
}

// Damaged files end with a code and never make the caller hold more picture than arrived.
TEST(JpegDamagedFiles, EndWithACodeAndBoundedMemory) {
    const ExpectedResult cases[] = {
        {"jpeg/corrupt/com_length_zero.jpg", DEC_BAD_DATA, JpegRefusal::BadSegment},
        {"jpeg/corrupt/empty_0_bytes.jpg", DEC_INPUT_ERROR, JpegRefusal::NotJpeg},
        {"jpeg/corrupt/missing_sof_8_bytes.jpg", DEC_INPUT_ERROR, JpegRefusal::Truncated},
        // Its stray bytes and extra restart markers come after the last MCU, which is where
        // decoding ends; the picture matches libjpeg-turbo's.
        {"jpeg/corrupt/scanner_junk_before_rst_1744x2464.jpg", DEC_OK, JpegRefusal::None},
        {"jpeg/corrupt/sof0_height0_dnl.jpg", DEC_BAD_DATA, JpegRefusal::BadSegment},
        {"jpeg/corrupt/sof0_width0_gray.jpg", DEC_BAD_DATA, JpegRefusal::NoSize},
        {"jpeg/corrupt/trunc_1024_of_2305_420.jpg", DEC_INPUT_ERROR, JpegRefusal::Truncated},
        {"jpeg/corrupt/truncated_app1_header_1024.jpg", DEC_INPUT_ERROR, JpegRefusal::Truncated},
    };
    for (const auto& [path, expect] : manifest_expectations("jpeg/corrupt/")) {
        const auto* c = std::find_if(std::begin(cases), std::end(cases),
                                     [&](const ExpectedResult& e) { return path == e.file; });
        ASSERT_NE(c, std::end(cases)) << "no expected code for " << path;
        bool openFailed = true;
        const JpegPicture p = jpeg_decode_file(testdata_path(path), 0, openFailed);
        ASSERT_FALSE(openFailed) << path;
        EXPECT_EQ(p.result, c->result) << path;
        EXPECT_EQ(p.refusal, c->refusal) << path;
        if (expect == "error") {
            EXPECT_NE(p.result, DEC_OK) << path;
        }
        const size_t rowsArrived = p.rgb.size() / (p.width ? p.width * 3 : 1);
        EXPECT_LE(p.rgb.capacity(), 2 * (rowsArrived + 16) * p.width * 3) << path;
    }
    // The truncated picture delivers its first MCU row before the data runs out.
    bool openFailed = true;
    const JpegPicture p =
        jpeg_decode_file(testdata_path("jpeg/corrupt/trunc_1024_of_2305_420.jpg"), 0, openFailed);
    EXPECT_EQ(p.rowsDecoded, 16u);
    EXPECT_LT(p.rgb.size(), size_t(100) * 75 * 3);
}

TEST(JpegDecoderCalls, ScaleAboveThreeIsRefusedBeforeAnything) {
    const Transcript t = decode_bytes(file("jpeg/baseline/peacock_420_100x75.jpg"), {.scale = 4});
    EXPECT_EQ(t.result, DEC_BAD_PARAMETER);
    EXPECT_TRUE(t.rects.empty());
}

TEST(JpegDecoderCalls, EmitReturningZeroStopsAfterThatMcu) {
    const Transcript t =
        decode_bytes(file("jpeg/baseline/peacock_420_100x75.jpg"), {.stopAfter = 1});
    EXPECT_EQ(t.result, DEC_INTERRUPTED);
    EXPECT_EQ(t.rects.size(), 1u);
}

TEST(JpegDecoderCalls, PoolTooSmallIsReported) {
    const Bytes bytes = file("jpeg/baseline/peacock_420_100x75.jpg");
    EXPECT_EQ(decode_bytes(bytes, {.poolSize = 100}).result, DEC_POOL_EXHAUSTED);
    EXPECT_EQ(decode_bytes(bytes, {.poolSize = 2048}).result, DEC_POOL_EXHAUSTED);
}

TEST(JpegStream, BytesBeforeTheStartAndLongApplicationSegmentsAreSkipped) {
    const Bytes original = file("jpeg/baseline/peacock_420_100x75.jpg");
    const Transcript expected = decode_bytes(original);
    Bytes padded(1000, 0x55);
    padded.insert(padded.end(), original.begin(), original.begin() + 2);  // SOI
    append_segment(padded, 0xE5, {});  // an empty segment is legal too
    for (int i = 0; i < 3; ++i) append_segment(padded, 0xE1, Bytes(65533, 0xFF));
    padded.insert(padded.end(), original.begin() + 2, original.end());
    const Transcript t = decode_bytes(padded);
    EXPECT_EQ(t.result, DEC_OK);
    EXPECT_EQ(t.mcuHashes, expected.mcuHashes);
    EXPECT_EQ(decode_bytes(Bytes(5000, 0x12)).refusal, JpegRefusal::NotJpeg);
}

TEST(JpegStream, TableSegmentBeyondTheInputBufferIsTooLong) {
    const Bytes original = file("jpeg/baseline/peacock_420_100x75.jpg");
    Bytes bytes(original.begin(), original.begin() + 2);
    Bytes dht;
    for (uint8_t id = 0; id < 4; ++id) {  // four tables of 162 symbols: 716 bytes
        dht.push_back(id < 2 ? uint8_t(0x10 | id) : uint8_t(id - 2));
        Bytes counts(16, 0);
        counts[15] = 162;
        dht.insert(dht.end(), counts.begin(), counts.end());
        for (int s = 0; s < counts[15]; ++s) dht.push_back(uint8_t(s % 12));
    }
    append_segment(bytes, 0xC4, dht);
    bytes.insert(bytes.end(), original.begin() + 2, original.end());
    EXPECT_EQ(decode_bytes(bytes).result, DEC_SEGMENT_TOO_LONG);
}

TEST(JpegStream, RestartMarkersAreChecked) {
    const Bytes original = file("jpeg/baseline/restarts_dri5_444_33x33.jpg");
    EXPECT_EQ(decode_bytes(original).result, DEC_OK);
    // The first restart marker (FF D0) given the wrong number: the first interval still
    // arrives, then the decoding ends.
    Bytes wrong = original;
    const uint8_t sosMarker[] = {0xFF, 0xDA};
    const uint8_t rst0[] = {0xFF, 0xD0};
    const auto sos =
        std::search(wrong.begin(), wrong.end(), std::begin(sosMarker), std::end(sosMarker));
    auto marker = std::search(sos, wrong.end(), std::begin(rst0), std::end(rst0));
    ASSERT_NE(marker, wrong.end());
    marker[1] = 0xD3;
    const Transcript t = decode_bytes(wrong);
    EXPECT_EQ(t.result, DEC_BAD_DATA);
    EXPECT_EQ(t.rects.size(), 5u);
}

TEST(JpegStream, HandBuiltEntropyData) {
    struct Case {
        const char* what;
        uint16_t width;
        uint16_t restartInterval;
        Bytes entropy;
        JpegResult result;
        size_t mcus;
        bool endMarker = true;
    };
    const Case cases[] = {
        // DC size 0, EOB, padding ones.
        {"flat grey block", 8, 0, {0x1F}, DEC_OK, 1},
        {"data ends at once", 8, 0, {}, DEC_INPUT_ERROR, 0, false},
        {"marker where data should be", 8, 0, {0xFF, 0x01}, DEC_BAD_DATA, 0},
        {"0xFF 0xFF in the data", 8, 0, {0xFF, 0xFF, 0xD0}, DEC_BAD_DATA, 0},
        // 1111 1111 0000 0000 ...: no DC code starts 11.
        {"code in no table", 8, 0, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}, DEC_BAD_DATA, 0},
        // DC 00, then four ZRL (10) run past coefficient 63.
        {"zero run past the block", 8, 0, {0x2A, 0xBF}, DEC_BAD_DATA, 0},
        // Two MCUs with a restart marker between them, and with the wrong one.
        {"restart", 16, 1, {0x1F, 0xFF, 0xD0, 0x1F}, DEC_OK, 2},
        {"wrong restart", 16, 1, {0x1F, 0xFF, 0xD1, 0x1F}, DEC_BAD_DATA, 1},
        {"restart missing", 16, 1, {0x03}, DEC_BAD_DATA, 1},
        {"ends at the restart", 16, 1, {0x1F}, DEC_INPUT_ERROR, 1, false},
        // Fill bytes 0xFF may precede any marker, a restart marker too.
        {"fill bytes before the restart", 16, 1, {0x1F, 0xFF, 0xFF, 0xFF, 0xD0, 0x1F}, DEC_OK, 2},
        {"fill bytes before a wrong restart",
         16,
         1,
         {0x1F, 0xFF, 0xFF, 0xD1, 0x1F},
         DEC_BAD_DATA,
         1},
        {"ends in fill bytes at the restart", 16, 1, {0x1F, 0xFF, 0xFF}, DEC_INPUT_ERROR, 1, false},
        {"fill bytes before the end", 8, 0, {0x1F, 0xFF, 0xFF}, DEC_OK, 1},
    };
    for (const Case& c : cases) {
        TinyJpeg tiny;
        tiny.width = c.width;
        tiny.restartInterval = c.restartInterval;
        tiny.entropy = c.entropy;
        Bytes stream = tiny.build();
        if (!c.endMarker) stream.resize(stream.size() - 2);
        for (Decoder decoder : {Decoder::Product, Decoder::Reference}) {
            const Transcript t = decode_bytes(stream, {.decoder = decoder});
            EXPECT_EQ(t.result, c.result) << c.what;
            EXPECT_EQ(t.rects.size(), c.mcus) << c.what;
        }
    }
}

// `bytes` with `count` fill bytes before the first `marker` of the headers (SOI to the scan
// header); empty when the headers hold no such marker.
Bytes with_fill_before(const Bytes& bytes, uint8_t marker, size_t count) {
    size_t i = 2;  // after SOI
    while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
        if (bytes[i + 1] == marker) {
            Bytes out(bytes.begin(), bytes.begin() + ptrdiff_t(i));
            out.insert(out.end(), count, 0xFF);
            out.insert(out.end(), bytes.begin() + ptrdiff_t(i), bytes.end());
            return out;
        }
        if (bytes[i + 1] == 0xDA) break;
        i += 2 + (size_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    }
    return {};
}

// Fill bytes 0xFF may precede any marker of the headers, as they may a restart marker above;
// the oracle tests put them before every marker that libjpeg-turbo writes. These are the
// markers it does not write, in real files, and the fill byte before a scan header that a
// camera wrote. libjpeg-turbo reads each without a warning and gives the picture it gives
// without them; so must both decoders here.
TEST(JpegStream, FillBytesBeforeHeaderMarkers) {
    const std::string withCom = "jpeg/baseline/hopper_com_marker_420_128x128.jpg";
    const std::string withAdobe = "jpeg/baseline/photoshop_dri25_444_exifthumb_200x200.jpg";
    const struct {
        const char* what;
        std::string file;
        uint8_t marker;
        size_t fill;
    } cases[] = {
        {"after SOI, before APP0", withCom, 0xE0, 1},
        {"before COM", withCom, 0xFE, 2},
        {"before SOS, as a camera wrote it", withCom, 0xDA, 1},
        {"before APP1", withAdobe, 0xE1, 1},
        {"before APP13", withAdobe, 0xED, 3},
        {"before the Adobe APP14", withAdobe, 0xEE, 2},
        {"before DRI", withAdobe, 0xDD, 1},
        // Each fill byte is a byte of input: a long run costs its length, no more.
        {"a long run before SOS", withCom, 0xDA, 100000},
    };
    for (const auto& c : cases) {
        const Bytes original = file(c.file);
        const Bytes filled = with_fill_before(original, c.marker, c.fill);
        ASSERT_FALSE(filled.empty()) << c.what;
        const LibjpegPicture oracle = libjpeg_decode(original);
        const LibjpegPicture oracleFilled = libjpeg_decode(filled);
        ASSERT_TRUE(oracleFilled.ok) << c.what << ": " << oracleFilled.error;
        EXPECT_EQ(libjpeg_warnings(filled), 0) << c.what;
        EXPECT_EQ(oracleFilled.rgb, oracle.rgb) << c.what;
        for (Decoder decoder : {Decoder::Product, Decoder::Reference}) {
            const Transcript expected = decode_bytes(original, {.decoder = decoder});
            const Transcript t = decode_bytes(filled, {.decoder = decoder});
            EXPECT_EQ(t.result, DEC_OK)
                << c.what << ": " << jpeg_result_words(t.result, t.refusal, Language::kEnglish);
            EXPECT_EQ(t.mcuHashes, expected.mcuHashes) << c.what;
        }
    }
    // Fill bytes with the end of the input where the marker should be: too short, like any
    // other file that ends in its headers, for libjpeg-turbo as well.
    for (size_t fill : {size_t(1), size_t(2), size_t(1000)}) {
        Bytes cut = with_fill_before(file(withCom), 0xDA, fill);
        const Bytes sos = {0xFF, 0xFF, 0xDA};
        cut.erase(std::search(cut.begin(), cut.end(), sos.begin(), sos.end()) + 2, cut.end());
        const Transcript t = decode_bytes(cut);
        EXPECT_EQ(t.headers, DEC_INPUT_ERROR) << fill;
        EXPECT_EQ(t.refusal, JpegRefusal::Truncated) << fill;
        EXPECT_FALSE(libjpeg_decode(cut).ok) << fill;
    }
}

// A white block quantised with DC step 16 comes back as 1024: one step above the white level.
// It must stay white, with and without the IDCT, not wrap around to black.
TEST(JpegSamples, DcLevelJustAboveWhiteStaysWhite) {
    TinyJpeg tiny;
    tiny.width = 16;
    // Block 1: DC size 11 (10) value 1024 (10000000000), EOB (0) -> DC only.
    // Block 2: DC size 0 (00), AC run 0 size 1 (110) value -1 (0), EOB (0) -> through the IDCT.
    // 10 10000000000 0 | 00 110 0 0 | 111 padding
    tiny.entropy = {0xA0, 0x00, 0xC7};
    for (uint8_t scale : {uint8_t(0), uint8_t(3)}) {
        const Transcript t = decode_bytes(tiny.build(), {.scale = scale});
        ASSERT_EQ(t.result, DEC_OK);
        const size_t firstBlock = scale == 0 ? 8 * 3 : 3;
        for (size_t y = 0; y < (scale == 0 ? 8u : 1u); ++y)
            for (size_t i = 0; i < firstBlock; ++i)
                ASSERT_EQ(t.picture[y * t.pictureWidth * 3 + i], 255) << "scale " << int(scale);
    }
}

TEST(JpegSamples, GreyscaleIsGreyAtEveryScale) {
    const Bytes bytes = file("jpeg/baseline/peacock_gray_100x75.jpg");
    for (uint8_t scale = 0; scale <= 3; ++scale) {
        const Transcript t = decode_bytes(bytes, {.scale = scale});
        ASSERT_EQ(t.result, DEC_OK);
        EXPECT_EQ(t.picture.size(), size_t(100 >> scale) * (75 >> scale) * 3);
        for (size_t i = 0; i < t.picture.size(); i += 3) {
            ASSERT_EQ(t.picture[i], t.picture[i + 1]);
            ASSERT_EQ(t.picture[i], t.picture[i + 2]);
        }
    }
}

// At 1/8 size an edge MCU narrower than 8 pixels is not emitted at all.
TEST(JpegSamples, ScaledEdgesDropPartsSmallerThanAPixel) {
    const Transcript t = decode_bytes(file("jpeg/baseline/moz_420_7x7.jpg"), {.scale = 3});
    EXPECT_EQ(t.result, DEC_OK);
    EXPECT_TRUE(t.rects.empty());
    const Transcript half = decode_bytes(file("jpeg/baseline/moz_420_7x7.jpg"), {.scale = 1});
    ASSERT_EQ(half.rects.size(), 1u);
    EXPECT_EQ(half.rects[0].right, 2);
    EXPECT_EQ(half.rects[0].bottom, 2);
}

// The vectorised dequantisation, IDCT and colour conversion (where the processor has them) against
// the plain ones, on random input including values far outside what real pictures give.
TEST(JpegKernels, EveryImplementationGivesTheSameBytes) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        const int32_t range = round % 3 == 0 ? 2000 : round % 3 == 1 ? 1 << 20 : INT32_MAX;
        std::uniform_int_distribution<int32_t> value(-range, range);
        int32_t a[64];
        int32_t b[64];
        for (int i = 0; i < 64; ++i) a[i] = b[i] = (rng() % 4 == 0) ? value(rng) : 0;
        uint8_t fast[64];
        uint8_t plain[64];
        jpeg_detail::best_idct()(a, fast);
        jpeg_detail::idct_portable(b, plain);
        ASSERT_EQ(0, std::memcmp(fast, plain, 64)) << "round " << round;
        for (int i = 0; i < 64; ++i) ASSERT_EQ(a[i], 0);
    }
    for (int round = 0; round < 500; ++round) {
        int16_t quantised[64];
        int16_t copy[64];
        int32_t factors[64];
        for (int i = 0; i < 64; ++i) {
            quantised[i] = copy[i] = int16_t(rng());
            factors[i] = round % 2 == 0 ? int32_t(rng() % 65536) : int32_t(rng());
        }
        int32_t fast[64];
        int32_t plain[64];
        jpeg_detail::best_dequantise()(quantised, factors, fast);
        jpeg_detail::dequantise_portable(copy, factors, plain);
        ASSERT_EQ(0, std::memcmp(fast, plain, sizeof fast)) << "dequantise, round " << round;
        for (int i = 0; i < 64; ++i) ASSERT_TRUE(quantised[i] == 0 && copy[i] == 0);
    }
    for (int round = 0; round < 300; ++round) {
        uint8_t samples[6 * 64];
        for (uint8_t& s : samples) s = uint8_t(rng());
        for (unsigned w = 1; w <= 2; ++w) {
            for (unsigned h = 1; h <= w; ++h) {
                const uint8_t* cb = samples + 64 * w * h;
                const uint8_t* cr = cb + 64;
                uint8_t fast[16 * 16 * 3];
                uint8_t plain[16 * 16 * 3];
                jpeg_detail::best_mcu_colour()(samples, w, h, cb, cr, fast);
                jpeg_detail::mcu_colour_portable(samples, w, h, cb, cr, plain);
                ASSERT_EQ(0, std::memcmp(fast, plain, 64 * w * h * 3)) << w << "x" << h;
            }
        }
        uint8_t fast[64 * 3];
        uint8_t plain[64 * 3];
        jpeg_detail::best_grey_colour()(samples, fast);
        jpeg_detail::grey_colour_portable(samples, plain);
        ASSERT_EQ(0, std::memcmp(fast, plain, sizeof fast)) << "greyscale";
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(plain[3 * i] == samples[i] && plain[3 * i + 1] == samples[i] &&
                        plain[3 * i + 2] == samples[i]);
    }
}

}  // namespace
}  // namespace orvelo::test
