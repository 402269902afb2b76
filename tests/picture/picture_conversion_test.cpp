/*
 * Checks the way from a picture to the 160 x 128 canvas and on to the JPEG written from it.
 * scale_bilinear is first held to worked values, and the banded scaler, fed from top to bottom,
 * must then match it byte for byte. Real and generated JPEGs get the same comparison:
 * check_picture gives the canvas, and whole_picture_canvas builds the expected one from the full
 * decode. A separate libjpeg decode adds a looser, independent bound in decibels. The last tests
 * read back what convert_picture wrote and make the writing fail.
 */
#include "picture/picture_conversion.h"

#include <gtest/gtest.h>
#if ORVELO_POSIX
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "app/texts/output_words.h"
#include "app/texts/picture_words.h"
#include "picture/bilinear_scaler.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_encoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "support/libjpeg_oracle.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/tiny_jpeg.h"

using namespace orvelo;
using namespace orvelo::test;
namespace fs = std::filesystem;

namespace {

constexpr size_t kScaledBytes = static_cast<size_t>(kCanvasWidth) * kCanvasHeight * 4;

// The whole-picture method: the full-size picture in memory, 4 bytes a pixel, then
// scale_bilinear and the packing into canvas words.
PictureCanvas whole_picture_canvas(const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h) {
    // The fourth byte of each pixel stays 0 and never reaches the canvas. A 4032 x 3024 picture
    // needs 48,771,072 bytes here.
    std::vector<uint8_t> full(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        for (size_t k = 0; k < 3; ++k) full[4 * i + k] = rgb[3 * i + k];
    std::vector<uint8_t> scaled(kScaledBytes, 0);
    // The scaler takes 16-bit sizes, so w and h must not exceed 65535, which is also the most a
    // JPEG can declare.
    scale_bilinear(static_cast<uint16_t>(w), static_cast<uint16_t>(h), kCanvasWidth, kCanvasHeight,
                   full.data(), scaled.data());
    // A canvas word is 0x00RRGGBB: the bytes 0x12, 0x34, 0x56 become 0x123456.
    PictureCanvas c;
    for (size_t i = 0; i < c.pixels.size(); ++i)
        c.pixels[i] = static_cast<uint32_t>(scaled[4 * i]) << 16 |
                      static_cast<uint32_t>(scaled[4 * i + 1]) << 8 | scaled[4 * i + 2];
    return c;
}

// Undoes the packing, three bytes a pixel in canvas order, so that a canvas can be compared with
// decoded RGB. Each cast keeps only the low 8 bits of the shifted word: 0x123456 gives 0x12, 0x34,
// 0x56.
std::vector<uint8_t> canvas_rgb(const PictureCanvas& c) {
    std::vector<uint8_t> rgb;
    for (uint32_t w : c.pixels) {
        rgb.push_back(static_cast<uint8_t>(w >> 16));
        rgb.push_back(static_cast<uint8_t>(w >> 8));
        rgb.push_back(static_cast<uint8_t>(w));
    }
    return rgb;
}

// Peak signal-to-noise ratio in decibels; higher means closer. The length comes from a alone, so b
// must be at least as long. An error of 1 in every sample gives 48.13 dB, an error of 4 gives
// 36.09 dB.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) squares += std::pow(double(a[i]) - double(b[i]), 2);
    // Equal pictures would divide by zero below; infinity still passes every "at least" check.
    if (squares == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

// A picture with edges, gradients and colour, different in every row and column.
RowFill pattern(uint32_t width, int components) {
    // The captures are copies, so the returned function may outlive this call. Tiles of 7 x 5
    // pixels alternately add 90, which makes the edges, and the cast wraps at 256: in row 0,
    // channel 0, x = 7 gives 21 + 90 = 111 and x = 100 gives 300 - 256 = 44.
    return [width, components](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < components; ++k)
                row[x * components + k] =
                    static_cast<uint8_t>((x * (3 + k) + y * (5 - k) + ((x / 7 + y / 5) % 2) * 90));
    };
}

PictureCanvas pattern_canvas() {
    PictureCanvas c;
    std::vector<uint8_t> row(kCanvasWidth * 3);
    for (int y = 0; y < kCanvasHeight; ++y) {
        pattern(kCanvasWidth, 3)(static_cast<uint32_t>(y), row.data());
        for (int x = 0; x < kCanvasWidth; ++x)
            c.at(x, y) =
                static_cast<uint32_t>(row[3 * x]) << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
    }
    return c;
}

}  // namespace

// ---- scale_bilinear ----

TEST(ScaleBilinear, EnlargesAndReducesEachAxisByTheEdgeRules) {
    struct Case {
        const char* name;
        uint16_t sw, sh, dw, dh;
        std::vector<uint8_t> src;       // one value a pixel, used for all three channels
        std::vector<uint8_t> expected;  // one value a pixel
    };
    // Target pixel i samples the source at i x source size / target size. For "higher" the step is
    // 3/5, so the rows fall at 0, 0.6, 1.2, 1.8 and 2.4, giving 0, 60, 120, 180 and, with no row
    // below the last one, 200.
    const Case cases[] = {
        {"wider", 2, 1, 4, 1, {0, 200}, {0, 100, 200, 200}},
        {"narrower", 4, 1, 2, 1, {0, 40, 80, 120}, {0, 80}},
        {"narrower by a fraction", 3, 1, 2, 1, {0, 40, 80}, {0, 60}},
        {"higher", 1, 3, 1, 5, {0, 100, 200}, {0, 60, 120, 180, 200}},
        {"lower", 1, 4, 1, 2, {0, 40, 80, 120}, {0, 80}},
        // 1 x 1/3 + 2 x 2/3 = 1.67 is truncated, not rounded.
        {"truncation", 2, 1, 3, 1, {1, 2}, {1, 1, 2}},
        // Last column: only the pixel above and below; last row: only left and right;
        // bottom right: the source's last pixel.
        {"edges", 2, 2, 3, 3, {0, 90, 30, 120}, {0, 60, 90, 20, 80, 110, 30, 90, 120}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> src;
        // The three channels get different values, 200 becoming 200, 100 and 55, so a mix-up of
        // channels can show in the first one, which is compared below. The fourth source byte is
        // 0, so copying it would overwrite the 0xEE in the target.
        for (uint8_t v : c.src) src.insert(src.end(), {v, uint8_t(v / 2), uint8_t(255 - v), 0});
        std::vector<uint8_t> dst(c.expected.size() * 4, 0xEE);
        scale_bilinear(c.sw, c.sh, c.dw, c.dh, src.data(), dst.data());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const uint8_t v = c.expected[i];
            EXPECT_EQ(dst[4 * i], v) << c.name << " pixel " << i;
            EXPECT_EQ(dst[4 * i + 3], 0xEE) << c.name << ": the fourth byte is never written";
        }
    }
}

TEST(ScaleBilinear, SameSizeCopiesAndTwiceTheWidthKeepsEveryOtherColumn) {
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<uint8_t> src(320 * 128 * 4);
    for (uint8_t& b : src) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> dst(kScaledBytes, 0);

    // The buffer is sized for the 320-wide picture below; this call reads only its first half, as
    // a picture 160 wide.
    scale_bilinear(160, 128, 160, 128, src.data(), dst.data());
    for (size_t i = 0; i < 160 * 128; ++i)
        for (size_t k = 0; k < 3; ++k) ASSERT_EQ(dst[4 * i + k], src[4 * i + k]) << i;

    // The step is exactly 2, so each sample falls on a source column and its right neighbour has
    // no weight: column 5 is source column 10, not an average of 10 and 11.
    scale_bilinear(320, 128, 160, 128, src.data(), dst.data());
    for (size_t y = 0; y < 128; ++y)
        for (size_t x = 0; x < 160; ++x)
            for (size_t k = 0; k < 3; ++k)
                ASSERT_EQ(dst[(y * 160 + x) * 4 + k], src[(y * 320 + 2 * x) * 4 + k])
                    << x << "," << y;
}

// Rows the scaler says it does not need are left as noise: the result must not change.
TEST(BandedBilinearScaler, MatchesTheWholePictureByteForByte) {
    struct Size {
        uint16_t sw, sh, dw, dh;
        uint32_t band;
    };
    // Enlarging, reducing, both at once and the same size, with last bands that are often short:
    // 129 rows in bands of 8 leave one row, 900 rows in bands of 16 leave four.
    const Size sizes[] = {
        {1, 1, 160, 128, 8},     {7, 3, 160, 128, 16},      {160, 128, 160, 128, 16},
        {161, 129, 160, 128, 8}, {320, 128, 160, 128, 8},   {1000, 9, 160, 128, 16},
        {9, 1000, 160, 128, 8},  {333, 777, 160, 128, 16},  {300, 7, 7, 300, 8},
        {64, 48, 128, 96, 16},   {1200, 900, 160, 128, 16},
    };
    std::mt19937 rng(11);
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " +
                     std::to_string(s.dw) + "x" + std::to_string(s.dh));
        std::vector<uint8_t> rgb(static_cast<size_t>(s.sw) * s.sh * 3);
        for (uint8_t& b : rgb) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> full(static_cast<size_t>(s.sw) * s.sh * 4, 0);
        for (size_t i = 0; i < static_cast<size_t>(s.sw) * s.sh; ++i)
            for (size_t k = 0; k < 3; ++k) full[4 * i + k] = rgb[3 * i + k];
        std::vector<uint8_t> expected(static_cast<size_t>(s.dw) * s.dh * 4, 0);
        scale_bilinear(s.sw, s.sh, s.dw, s.dh, full.data(), expected.data());

        std::vector<uint8_t> banded(expected.size(), 0);
        BandedBilinearScaler scaler;
        ASSERT_TRUE(scaler.start(s.sw, s.sh, s.dw, s.dh, s.band, banded.data()));
        for (uint32_t top = 0; top < s.sh; top += s.band) {
            // The last band is cut at the picture's end: with 129 rows and top = 128, min(136,
            // 129) - 1 = 128.
            const uint32_t last = std::min<uint32_t>(top + s.band, s.sh) - 1;
            for (uint32_t y = top; y <= last; ++y) {
                uint8_t* row = scaler.band_row(y);
                ASSERT_NE(row, nullptr);
                if (scaler.needs_row(y)) {
                    std::copy_n(&rgb[static_cast<size_t>(y) * s.sw * 3], s.sw * 3u, row);
                } else {
                    // If the scaler used such a row after all, the random bytes would spoil the
                    // comparison at the end.
                    for (uint32_t k = 0; k < s.sw * 3u; ++k) row[k] = static_cast<uint8_t>(rng());
                }
            }
            // Called only once every row of the band is filled, with the index of its last row,
            // which for a short band is less than a full band on.
            scaler.finish_band(last);
        }
        EXPECT_TRUE(scaler.complete());
        EXPECT_EQ(banded, expected);
    }
}

// ---- the JPEG path ----

class JpegConversionTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each starts with an empty folder
    // that is removed when it ends.
    TempDir m_dir{"conversion"};
};

TEST_F(JpegConversionTest, PictureOfTheDeviceSizeKeepsItsDecodedPixels) {
    const std::string file = m_dir.path("device-size.jpg");
    OutputFailure failure;
    ASSERT_TRUE(encode_canvas_jpeg(file, pattern_canvas(), failure))
        << output_failure_words(failure, Language::kEnglish);
    bool openFailed = false;
    JpegPicture decoded = jpeg_decode_file(file, 0, openFailed);
    ASSERT_EQ(decoded.result, DEC_OK);

    const CheckedPicture checked = check_picture(file);
    ASSERT_TRUE(checked.result.ok) << conversion_reason(checked.result);
    // JPEG is lossy, so the canvas is compared with the decoded file and not with the pattern that
    // was encoded. Equality shows that a 160 x 128 picture passes through the scaling unchanged.
    EXPECT_EQ(canvas_rgb(*checked.canvas), decoded.rgb);
}

// The banded conversion against the whole-picture method on real pictures and on the largest
// sizes a JPEG can declare.
TEST_F(JpegConversionTest, CanvasEqualsTheWholePictureMethod) {
    std::vector<std::string> files;
    for (const char* name :
         {"ijg_testorig_420_227x149.jpg", "peacock_444_100x75.jpg", "peacock_422_100x75.jpg",
          "peacock_gray_100x75.jpg", "moz_420_1x1.jpg", "moz_420_7x7.jpg",
          "restarts_dri5_444_33x33.jpg", "iptc_422_exifthumb_640x480.jpg",
          "hopper_com_marker_420_128x128.jpg", "gray_sampling2x2_24x16.jpg"})
        files.push_back(testdata_path(std::string("jpeg/baseline/") + name));
    files.push_back(testdata_path("jpeg/baseline/large/phone_12mp_4032x3024_420.jpg"));
    struct Generated {
        const char* name;
        JpegEncodeParams params;
    };
    // None of these sizes is a multiple of 8, so the last blocks across and down are only partly
    // covered by the picture.
    const Generated generated[] = {
        {"wide-420.jpg", {4099, 37, 3, 2, 2, 75, 3}},
        {"high-422.jpg", {33, 3001, 3, 2, 1, 75, 0}},
    };
    for (const Generated& g : generated) {
        files.push_back(m_dir.path(g.name));
        ASSERT_TRUE(
            write_test_jpeg(files.back(), g.params, pattern(g.params.width, g.params.components)));
    }
    // Beyond what libjpeg writes: the largest width and height a JPEG can declare.
    files.push_back(m_dir.write("widest.jpg", TinyJpegWriter::striped_greyscale(65535, 17)));
    files.push_back(m_dir.write("highest.jpg", TinyJpegWriter::striped_greyscale(17, 65535)));

    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        bool openFailed = false;
        JpegPicture decoded = jpeg_decode_file(file, 0, openFailed);
        ASSERT_EQ(decoded.result, DEC_OK);
        const CheckedPicture checked = check_picture(file);
        ASSERT_TRUE(checked.result.ok) << conversion_reason(checked.result);
        EXPECT_EQ(checked.result.width, decoded.width);
        EXPECT_EQ(checked.canvas->pixels,
                  whole_picture_canvas(decoded.rgb, decoded.width, decoded.height).pixels);
    }
}

// libjpeg-turbo's own decode, stretched the same way, as an independent reference. The two
// decoders differ in IDCT rounding and chroma upsampling; the bound is what was measured
// over these pictures, less a margin.
TEST_F(JpegConversionTest, CanvasIsCloseToLibjpegTurbosDecode) {
    constexpr double kPsnrBound = 36.0;
    double worst = INFINITY;
    for (const char* name :
         {"ijg_testorig_420_227x149.jpg", "peacock_444_100x75.jpg", "peacock_422_100x75.jpg",
          "peacock_420_100x75.jpg", "peacock_gray_100x75.jpg", "iptc_422_exifthumb_640x480.jpg",
          "hopper_com_marker_420_128x128.jpg", "photoshop_dri25_444_exifthumb_200x200.jpg",
          "large/phone_12mp_4032x3024_420.jpg", "large/flower_2268x1512_444.jpg"}) {
        const std::string file = testdata_path(std::string("jpeg/baseline/") + name);
        LibjpegPicture ref = libjpeg_decode_file(file);
        ASSERT_TRUE(ref.ok) << name;
        const CheckedPicture checked = check_picture(file);
        ASSERT_TRUE(checked.result.ok) << name << ": " << conversion_reason(checked.result);
        // Both sides are stretched to the canvas by the same bilinear rule, so what is measured is
        // the difference between the decoders.
        const double p = psnr(canvas_rgb(*checked.canvas),
                              canvas_rgb(whole_picture_canvas(ref.rgb, ref.width, ref.height)));
        std::printf("  %-45s PSNR %.2f dB\n", name, p);
        worst = std::min(worst, p);
        EXPECT_GE(p, kPsnrBound) << name;
    }
    std::printf("  worst PSNR against libjpeg-turbo: %.2f dB\n", worst);
}

namespace {

// Standard luminance quantisation table (zigzag order) and libjpeg's scaling for a quality.
std::vector<int> luminance_table_at_quality(int quality) {
    static const int kZigzagLuminance[64] = {
        16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
        26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
        56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
        95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    // Quality 80 gives a scale of 40 percent, quality 25 gives 200. The quality must not be 0,
    // which would divide by zero.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::vector<int> t;
    // Adding 50 rounds to the nearest: at scale 40, 16 becomes 690 / 100 = 6 and 11 becomes 490 /
    // 100 = 4. The lower clamp matters at quality 100, where the scale is 0 and a step of 0 would
    // be no valid divisor.
    for (int q : kZigzagLuminance) t.push_back(std::clamp((q * scale + 50) / 100, 1, 255));
    return t;
}

// Returns the index of the marker's 0xFF byte, so field offsets count from there, or npos if there
// is none. The search starts after the two-byte start marker. In the compressed data a 0xFF is
// followed by 0x00 or a restart marker, so the markers looked for here are not found there.
size_t find_marker(const std::vector<uint8_t>& b, uint8_t marker) {
    for (size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker) return i;
    return std::string::npos;
}

}  // namespace

TEST_F(JpegConversionTest, WritesTheDevicesBaselineJpegAndUpdatesTheCanvas) {
    PictureState page;
    const std::string out = m_dir.path("jpg.bin");
    const std::string picture = testdata_path("jpeg/baseline/ijg_testorig_420_227x149.jpg");
    ConversionResult r = convert_picture(page, picture, out);
    ASSERT_TRUE(r.ok) << conversion_reason(r);
    EXPECT_EQ(r.width, 227);
    EXPECT_EQ(r.height, 149);
    EXPECT_EQ(r.sampling, "4:2:0");

    const CheckedPicture checked = check_picture(picture);
    ASSERT_TRUE(checked.result.ok);
    const PictureCanvas& expected = *checked.canvas;
    // The canvas kept in the page must be the one check_picture computes without writing a file.
    EXPECT_EQ(page.snapshot().pixels, expected.pixels);

    const std::vector<uint8_t> bytes = read_file_bytes(out);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    const size_t sof = find_marker(bytes, 0xC0);
    ASSERT_NE(sof, std::string::npos) << "baseline frame header";
    // 0xC2 would start a progressive frame.
    EXPECT_EQ(find_marker(bytes, 0xC2), std::string::npos);
    // After the marker come two length bytes and the sample precision, so the height is at offset
    // 5, high byte first: 0x00, 0x80 is 128.
    EXPECT_EQ(bytes[sof + 5] << 8 | bytes[sof + 6], 128);  // height
    EXPECT_EQ(bytes[sof + 7] << 8 | bytes[sof + 8], 160);  // width
    EXPECT_EQ(bytes[sof + 9], 3);
    EXPECT_EQ(bytes[sof + 11], 0x22) << "2 x 2 luminance sampling";
    const size_t dqt = find_marker(bytes, 0xDB);
    ASSERT_NE(dqt, std::string::npos);
    EXPECT_EQ(bytes[dqt + 4], 0) << "8-bit table 0";
    // The 64 entries follow marker, length and table byte, at offsets 5 to 68. The file stores
    // them in zigzag order, as the expected table does, so no reordering is needed.
    EXPECT_EQ(std::vector<int>(bytes.begin() + static_cast<long>(dqt) + 5,
                               bytes.begin() + static_cast<long>(dqt) + 69),
              luminance_table_at_quality(80));

    LibjpegPicture decoded = libjpeg_decode_file(out);
    ASSERT_TRUE(decoded.ok);
    // Encoding at this quality loses detail, so closeness is asked for, not equality.
    EXPECT_GT(psnr(decoded.rgb, canvas_rgb(expected)), 30.0);
}

TEST_F(JpegConversionTest, EncoderErrorComesBackInWords) {
    // On Linux this device can be opened for writing, but writes to it fail as on a full disk.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::string error;
    EXPECT_FALSE(encode_canvas_jpeg_stream(full, pattern_canvas(), error));
    // The encoder leaves the stream open, so the test closes it.
    std::fclose(full);
    EXPECT_NE(error.find("write"), std::string::npos) << error;
}

#if ORVELO_POSIX  // modes, root and file size limits
// A libjpeg error while "jpg.bin" is written (here: the file size limit, as on a full disk).
TEST_F(JpegConversionTest, LibjpegErrorLeavesTheEarlierFile) {
    // Longer than the 1000-byte limit set below and of one known value, so a file cut short or
    // partly overwritten would differ.
    const std::vector<uint8_t> earlier(3000, 0x5A);
    const std::string out = m_dir.write("jpg.bin", earlier);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error the
    // conversion can report, so this must come before the limit is lowered.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is changed; keeping the hard one allows the old value to be restored
    // without privileges.
    rlimit small = old;
    small.rlim_cur = 1000;  // less than any 160 x 128 JPEG
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    PictureState page;
    ConversionResult r =
        convert_picture(page, testdata_path("jpeg/baseline/peacock_444_100x75.jpg"), out);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Restored after the limit, so that no write meets the small limit with the default action in
    // force.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(r.ok);
    // The system's reason, with the file's name, rather than the encoder's "write failed".
    EXPECT_NE(conversion_reason(r).find("cannot write '" + out + "': File too large"),
              std::string::npos)
        << conversion_reason(r);
    EXPECT_EQ(read_file_bytes(out), earlier);
    // The source picture lies in the test data, so only "jpg.bin" should be left in this folder.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(out).parent_path()))
        ++files;
    EXPECT_EQ(files, 1u) << "the temporary file is removed";
}
#endif
