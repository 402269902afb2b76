// The PPM stream of a decoded JPEG: the same bytes as the whole picture in memory, written
// row by row while the picture is decoded, and stopped at once when writing fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "picture/jpeg/jpeg_picture.h"
#include "picture/jpeg_test_support.h"

namespace orvelo::test {
namespace {

// unique_ptr calls this only for a pointer that is not null, so a failed open leaves an empty File
// for the test to assert on, and fclose never gets null.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The rewind is needed twice over: the writer leaves the position at the end, and a stream must be
// repositioned between writing and reading. Each chunk is appended with its length, since pixel
// bytes may be zero.
std::string contents(std::FILE* f) {
    std::string out;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

// A 7x7 picture gives "P6\n7 7\n255\n", 11 bytes, with the pixels directly after the last newline.
std::string ppm_header(uint32_t width, uint32_t height) {
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

TEST(JpegPpmStream, SameBytesAsTheWholePictureAndItsRowsSoFar) {
    const char* files[] = {
        "jpeg/baseline/peacock_gray_100x75.jpg",
        "jpeg/baseline/gray_sampling2x2_24x16.jpg",
        "jpeg/baseline/ijg_testorig_420_227x149.jpg",
        "jpeg/baseline/peacock_422_100x75.jpg",
        "jpeg/baseline/peacock_444_100x75.jpg",
        "jpeg/baseline/restarts_dri5_444_33x33.jpg",
        "jpeg/baseline/moz_420_7x7.jpg",
        // The rows that decode before the data breaks off are out before the failure.
        "jpeg/corrupt/trunc_1024_of_2305_420.jpg",
    };
    for (const char* rel : files) {
        SCOPED_TRACE(rel);
        const std::string path = testdata_path(rel);
        // Starts as true, so that the assertion below holds only if the decoding cleared it.
        bool openFailed = true;
        const JpegPicture whole = jpeg_decode_file(path, 0, openFailed);
        ASSERT_FALSE(openFailed);
        File out(std::tmpfile());
        ASSERT_TRUE(out);
        std::string writeError;
        const JpegPicture streamed =
            jpeg_decode_file_to_ppm(path, out.get(), openFailed, writeError);
        ASSERT_FALSE(openFailed);
        EXPECT_EQ(streamed.result, whole.result);
        EXPECT_EQ(streamed.refusal, whole.refusal);
        EXPECT_EQ(streamed.rowsDecoded, whole.rowsDecoded);
        EXPECT_TRUE(streamed.rgb.empty());
        EXPECT_TRUE(writeError.empty()) << writeError;
        const size_t rowBytes = size_t(whole.width) * 3;
        // The header carries the full height even when the data breaks off, but only the decoded
        // rows follow it. A complete 7x7 picture has 7 rows of 21 bytes, so 147 bytes come after
        // the header.
        const std::string expected =
            ppm_header(whole.width, whole.height) +
            std::string(whole.rgb.begin(), whole.rgb.begin() + long(whole.rowsDecoded * rowBytes));
        EXPECT_EQ(contents(out.get()), expected);
    }
}

TEST(JpegPpmStream, AFailedWriteEndsTheDecodingWithTheReason) {
    const std::string path = testdata_path("jpeg/baseline/ijg_testorig_420_227x149.jpg");
    // Unbuffered, the first write fails itself; buffered, the failure shows only once the buffer
    // is flushed. The picture has 227 * 149 * 3 = 101469 pixel bytes, far more than the usual
    // stdio buffer, so both runs fail before the last row.
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        // On Linux this device opens normally and fails each write with ENOSPC, whose system
        // message is the text expected below.
        File full(std::fopen("/dev/full", "wb"));
        ASSERT_TRUE(full);
        if (!buffered) std::setvbuf(full.get(), nullptr, _IONBF, 0);
        bool openFailed = true;
        std::string writeError;
        const JpegPicture p = jpeg_decode_file_to_ppm(path, full.get(), openFailed, writeError);
        EXPECT_EQ(p.result, DEC_INTERRUPTED);
        EXPECT_LT(p.rowsDecoded, p.height);
        EXPECT_EQ(writeError, "No space left on device");
    }
}

TEST(JpegPpmStream, AFileThatCannotBeOpenedSaysSo) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The opposite start value from the other tests: here the call has to set it.
    bool openFailed = false;
    std::string writeError;
    jpeg_decode_file_to_ppm("/no/such/picture.jpg", out, openFailed, writeError);
    EXPECT_TRUE(openFailed);
    // Not even the PPM header may be written when there is no picture to decode.
    EXPECT_EQ(contents(out), "");
    std::fclose(out);
}

}  // namespace
}  // namespace orvelo::test
