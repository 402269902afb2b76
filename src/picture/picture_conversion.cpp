// The JPEG path: decode at full size, stretch to 160 x 128 band by band, encode "jpg.bin".
#include "picture/picture_conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "picture/bilinear_scaler.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_encoder.h"
#include "picture/jpeg/jpeg_picture.h"

namespace orvelo {

namespace {

// The decoder's device for one conversion: where the input comes from and where the MCUs go.
struct iodev {
    std::FILE* file;
    long size;  // for skips: one past the end is a short input, not a seek into nothing
    BandedBilinearScaler* scaler;
    uint16_t width;
};

unsigned jpeg_file_read(JpegDecoder* jd, uint8_t* buffer, unsigned count) {
    const iodev& io = *static_cast<iodev*>(jd->device);
    if (buffer != nullptr) return static_cast<unsigned>(std::fread(buffer, 1, count, io.file));
    const long pos = std::ftell(io.file);
    if (pos < 0 || io.size - pos < static_cast<long>(count)) return 0;
    return std::fseek(io.file, static_cast<long>(count), SEEK_CUR) == 0 ? count : 0;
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

ConversionResult decode_jpeg_to_canvas(const std::string& path, PictureCanvas& canvas) {
    ConversionResult result;
    result.kind = PictureKind::kJpeg;
    uint64_t size = 0;
    PictureFile file = open_picture_file(path, PictureKind::kJpeg, size, result.refusal);
    if (!file) return result;

    std::unique_ptr<uint8_t[]> pool(new (std::nothrow) uint8_t[kJpegPoolSize]);
    auto scaled =
        std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kCanvasWidth * kCanvasHeight * 4]());
    auto scaler = std::make_unique<BandedBilinearScaler>();
    if (!pool || !scaled) {
        result.refusal.kind = RefusalKind::kNoMemory;
        return result;
    }
    iodev io{file.get(), static_cast<long>(size), scaler.get(), 0};
    JpegDecoder jd;
    JpegResult r = jpeg_decoder_parse_headers(&jd, jpeg_file_read, pool.get(), kJpegPoolSize, &io);
    describe_header(jd, result);
    if (r != DEC_OK) {
        refuse_jpeg(result, r, jd.refusal);
        return result;
    }
    io.width = jd.width;
    if (!scaler->start(jd.width, jd.height, kCanvasWidth, kCanvasHeight, 8u * jd.mcuHeight,
                       scaled.get())) {
        result.refusal.kind = RefusalKind::kNoMemoryForWidth;
        result.refusal.number = jd.width;
        return result;
    }
    r = jpeg_decoder_decode(&jd, jpeg_canvas_emit, 0);
    if (r != DEC_OK || !scaler->complete()) {
        refuse_jpeg(result, r == DEC_OK ? DEC_BAD_DATA : r, jd.refusal);
        return result;
    }
    pack_into_canvas(scaled.get(), canvas);
    result.ok = true;
    return result;
}

ConversionResult convert_jpeg_picture(PictureState& page, const std::string& path,
                                      const std::string& outputPath) {
    stop_gif_picture(page);
    auto canvas = std::make_unique<PictureCanvas>();
    ConversionResult result = decode_jpeg_to_canvas(path, *canvas);
    if (!result.ok) return result;
    // The preview changes only together with the file that will be sent.
    if (!encode_canvas_jpeg(outputPath, *canvas, result.refusal.output)) {
        result.ok = false;
        result.refusal.kind = RefusalKind::kCannotWrite;
        return result;
    }
    std::lock_guard<std::mutex> lock(page.m_canvasLock);
    *page.m_pCanvas = *canvas;
    return result;
}

ConversionResult convert_picture(PictureState& page, const std::string& path,
                                 const std::string& outputPath) {
    switch (picture_kind(path)) {
        case PictureKind::kJpeg:
            return convert_jpeg_picture(page, path, outputPath);
        case PictureKind::kGif:
            return start_gif_picture(page, path, outputPath);
        case PictureKind::kOther:
            break;
    }
    return classify_picture(path);
}

ConversionResult classify_picture(const std::string& path) {
    ConversionResult result;
    result.kind = picture_kind(path);
    uint64_t size = 0;
    result.ok = open_picture_file(path, result.kind, size, result.refusal) != nullptr;
    return result;
}

ConversionResult check_picture(const std::string& path) {
    ConversionResult result = classify_picture(path);
    if (!result.ok) return result;
    if (result.kind == PictureKind::kGif) {
        std::vector<uint8_t> data;
        return read_gif_picture(path, data);
    }
    auto canvas = std::make_unique<PictureCanvas>();
    return decode_jpeg_to_canvas(path, *canvas);
}

PictureState::PictureState(FrameFn onFrame)
    : m_pCanvas(std::make_unique<PictureCanvas>()), m_onFrame(std::move(onFrame)) {}

PictureState::~PictureState() {
    stop_gif_picture(*this);
}

PictureCanvas PictureState::snapshot() const {
    std::lock_guard<std::mutex> lock(m_canvasLock);
    return *m_pCanvas;
}

}  // namespace orvelo
