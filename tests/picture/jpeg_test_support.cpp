/*
 * Decodes JPEG bytes from memory and records what the decoder emits, so that tests can compare two
 * runs without keeping their pixels. decode_bytes puts a Session on its stack and hands it to the
 * decoder as its device; the read and emit callbacks find their input and transcript again through
 * that pointer. The headers must parse before either decoder runs, and both decoders share the
 * same callbacks, so their transcripts are directly comparable. The manifest lookup and the
 * picture comparison stand apart from this and keep no state.
 */
#include "picture/jpeg_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "picture/jpeg/jpeg_picture.h"
#include "support/jpeg_reference_decoder.h"

namespace orvelo::test {

// A full path is also a valid prefix, which is how a test looks up its own row. If a path occurs
// twice the last row wins, and a manifest that cannot be read gives an empty map.
std::map<std::string, std::string> manifest_expectations(const std::string& folderPrefix) {
    std::ifstream in(testdata_path("MANIFEST.tsv"));
    std::map<std::string, std::string> rows;
    std::string line;
    std::getline(in, line);  // column names: path, format, folder, expect, ...
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string path, format, folder, expect;
        std::getline(fields, path, '\t');
        std::getline(fields, format, '\t');
        std::getline(fields, folder, '\t');
        std::getline(fields, expect, '\t');
        if (path.rfind(folderPrefix, 0) == 0) rows[path] = expect;
    }
    return rows;
}

namespace {

// Lives for one decode only; it points to the transcript and input bytes without owning them.
struct Session {
    JpegMemoryInput input;
    Transcript* transcript;
    unsigned emitted = 0;
    bool assemble = true;
};

unsigned memory_read(JpegDecoder* d, uint8_t* buffer, unsigned count) {
    return jpeg_memory_read(static_cast<Session*>(d->device)->input, buffer, count);
}

// FNV-1a over n bytes, starting from h: passing in an earlier result continues that hash, so
// several pieces give one value.
uint64_t fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Pixels arrive as packed RGB rows of the rectangle. The picture grows only down to the lowest row
// reached: at width 20, a rectangle ending at row 15 needs 16 * 60 = 960 bytes. Rectangles
// reaching outside the picture are left out here but stay in the transcript.
void assemble(Transcript& t, const uint8_t* pixels, const JpegRect& r) {
    if (r.right >= t.pictureWidth || r.bottom >= t.pictureHeight) return;
    const size_t stride = size_t(t.pictureWidth) * 3;
    const size_t needed = (size_t(r.bottom) + 1) * stride;
    if (t.picture.size() < needed) t.picture.resize(needed);
    const size_t cols = size_t(r.right - r.left + 1) * 3;
    for (size_t y = r.top; y <= r.bottom; ++y, pixels += cols)
        std::memcpy(&t.picture[y * stride + size_t(r.left) * 3], pixels, cols);
}

int record_emit(JpegDecoder* d, const uint8_t* pixels, const JpegRect& r) {
    Session& s = *static_cast<Session*>(d->device);
    Transcript& t = *s.transcript;
    const size_t bytes = size_t(r.right - r.left + 1) * size_t(r.bottom - r.top + 1) * 3;
    // The edges are hashed before the pixels, so that equal pixels at another place give another
    // hash.
    const uint16_t edges[4] = {r.left, r.right, r.top, r.bottom};
    uint64_t h = fnv1a(0xcbf29ce484222325ull, reinterpret_cast<const uint8_t*>(edges), 8);
    t.mcuHashes.push_back(fnv1a(h, pixels, bytes));
    t.rects.push_back(r);
    if (s.assemble) assemble(t, pixels, r);
    // The count is at least 1 here, so a stopAfter of 0 does not match. With 3, the third MCU is
    // recorded first and then ends the decoding.
    return ++s.emitted == t.stopAfter ? 0 : 1;
}

}  // namespace

Transcript decode_bytes(const std::vector<uint8_t>& bytes, const DecodeOptions& options) {
    Transcript t;
    t.stopAfter = options.stopAfter;
    Session s{{bytes.data(), bytes.size(), 0}, &t, 0, options.assemble};
    std::vector<uint8_t> pool(options.poolSize);
    JpegDecoder d;
    t.headers = jpeg_decoder_parse_headers(&d, memory_read, pool.data(), options.poolSize, &s);
    // Failed headers thus show in both codes, and the sizes stay 0.
    t.result = t.headers;
    if (t.headers == DEC_OK) {
        t.width = d.width;
        t.height = d.height;
        // The shift drops the remainder: 227 pixels at scale 3 give 28.
        t.pictureWidth = uint32_t(d.width) >> (options.scale & 3);
        t.pictureHeight = uint32_t(d.height) >> (options.scale & 3);
        t.result = options.decoder == Decoder::Product
                       ? jpeg_decoder_decode(&d, record_emit, options.scale)
                       : reference_jpeg_decode(&d, record_emit, options.scale);
    }
    t.refusal = d.refusal;
    return t;
}

Difference compare_rgb(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    double squares = 0;
    // Only the common length is compared, so callers check the sizes themselves.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int diff = int(a[i]) - int(b[i]);
        squares += double(diff) * diff;
        d.maxChannel = std::max(d.maxChannel, std::abs(diff));
    }
    // Identical input would divide by zero. One difference of 3 among three channels gives a mean
    // square of 3 and about 43.4 dB.
    d.psnr = squares == 0 ? std::numeric_limits<double>::infinity()
                          : 10 * std::log10(255.0 * 255.0 * double(n) / squares);
    return d;
}

}  // namespace orvelo::test
