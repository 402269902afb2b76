// The JPEG path's check: decode at full size, stretch to 160 x 128 band by band.
#include <cstring>
#include <memory>
#include <new>

#include "picture/bilinear_scaler.h"
#include "picture/conversion_steps.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/picture_file.h"

namespace orvelo {

namespace {

// The decoder's device for one conversion: where the input comes from and where the MCUs go.
struct iodev {
    PictureFile* file;
    BandedBilinearScaler* scaler;
    uint16_t width;
};

unsigned jpeg_file_read(JpegDecoder* jd, uint8_t* buffer, unsigned count) {
    return static_cast<iodev*>(jd->device)->file->read(buffer, count);
}

// Copies the MCU into the scaler's band; the MCU that ends a row of MCUs completes the band.
int jpeg_canvas_emit(JpegDecoder* jd, const uint8_t* pixels, const JpegRect& rect) {
    const iodev& io = *static_cast<iodev*>(jd->device);
    if (rect.left > rect.right || rect.right >= io.width || rect.top > rect.bottom) return 0;
    const size_t bytes = static_cast<size_t>(rect.right - rect.left + 1) * 3;
    for (uint32_t y = rect.top; y <= rect.bottom; ++y) {
        uint8_t* row = io.scaler->band_row(y);
        if (row == nullptr) return 0;  // an MCU out of order: not something a decoder sends
        std::memcpy(row + static_cast<size_t>(rect.left) * 3, pixels, bytes);
        pixels += bytes;
    }
    if (rect.right + 1u == io.width) io.scaler->finish_band(rect.bottom);
    return 1;
}

void describe_header(const JpegDecoder& jd, ConversionResult& result) {
    result.width = jd.width;
    result.height = jd.height;
    result.restartInterval = jd.restartInterval;
    result.poolUsed = kJpegPoolSize - jd.poolLeft;
    if (jd.components != 0) result.sampling = std::string(jpeg_sampling_name(jd));
}

void refuse_jpeg(ConversionResult& result, JpegResult code, JpegRefusal refusal) {
    result.refusal.kind = RefusalKind::kJpeg;
    result.refusal.jpegCode = code;
    result.refusal.jpegRefusal = refusal;
}

void pack_into_canvas(const uint8_t* scaled, PictureCanvas& canvas) {
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        const uint8_t* p = scaled + 4 * i;
        canvas.pixels[i] =
            static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
}

}  // namespace

CheckedPicture check_jpeg_picture(const std::string& path) {
    CheckedPicture picture;
    ConversionResult& result = picture.result;
    result.kind = PictureKind::kJpeg;
    PictureFile file = open_picture_file(path, PictureKind::kJpeg, result.refusal);
    if (!file.is_open()) return picture;

    std::unique_ptr<uint8_t[]> pool(new (std::nothrow) uint8_t[kJpegPoolSize]);
    auto scaled =
        std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kCanvasWidth * kCanvasHeight * 4]());
    auto scaler = std::make_unique<BandedBilinearScaler>();
    auto canvas = std::make_unique<PictureCanvas>();
    if (!pool || !scaled) {
        result.refusal.kind = RefusalKind::kNoMemory;
        return picture;
    }
    iodev io{&file, scaler.get(), 0};
    JpegDecoder jd;
    JpegResult r = jpeg_decoder_parse_headers(&jd, jpeg_file_read, pool.get(), kJpegPoolSize, &io);
    describe_header(jd, result);
    if (r != DEC_OK) {
        refuse_jpeg(result, r, jd.refusal);
        return picture;
    }
    io.width = jd.width;
    if (!scaler->start(jd.width, jd.height, kCanvasWidth, kCanvasHeight, 8u * jd.mcuHeight,
                       scaled.get())) {
        result.refusal.kind = RefusalKind::kNoMemoryForWidth;
        result.refusal.number = jd.width;
        return picture;
    }
    r = jpeg_decoder_decode(&jd, jpeg_canvas_emit, 0);
    if (r != DEC_OK || !scaler->complete()) {
        refuse_jpeg(result, r == DEC_OK ? DEC_BAD_DATA : r, jd.refusal);
        return picture;
    }
    pack_into_canvas(scaled.get(), *canvas);
    picture.canvas = std::move(canvas);
    result.ok = true;
    return picture;
}

}  // namespace orvelo
