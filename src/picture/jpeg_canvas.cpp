// The JPEG path's check: decode, resample the part of the picture that shows into its place on
// the 160 x 128 canvas, band by band as the decoder delivers rows of MCUs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "picture/area_scaler.h"
#include "picture/bilinear_scaler.h"
#include "picture/conversion_steps.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/picture_file.h"

namespace orvelo {

namespace {

// Where the decoder's rows of MCUs go: a band to write them into, then the scaler.
class McuRowSink {
public:
    virtual ~McuRowSink() = default;
    virtual uint8_t* band_row(uint32_t y) = 0;     // null outside the current band
    virtual bool needs_row(uint32_t y) const = 0;  // false: the row may be left unwritten
    virtual void finish_band(uint32_t lastRow) = 0;
    virtual bool complete() const = 0;
};

class BilinearSink final : public McuRowSink {
public:
    BandedBilinearScaler scaler;
    uint8_t* band_row(uint32_t y) override { return scaler.band_row(y); }
    bool needs_row(uint32_t y) const override { return scaler.needs_row(y); }
    void finish_band(uint32_t lastRow) override { scaler.finish_band(lastRow); }
    bool complete() const override { return scaler.complete(); }
};

// Smooth: rows of the (possibly reduced) decode averaged into the destination. Rows outside
// the area that shows are never copied.
class AreaSink final : public McuRowSink {
public:
    BandedAreaScaler scaler;

    bool start(uint32_t width, uint32_t bandRows) {
        m_width = width;
        m_bandRows = bandRows;
        try {
            m_band.assign(static_cast<size_t>(width) * 3 * bandRows, 0);
            m_unused.assign(static_cast<size_t>(width) * 3, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    uint8_t* band_row(uint32_t y) override {
        if (y < m_bandTop || y - m_bandTop >= m_bandRows) return nullptr;
        // Rows nobody reads still need somewhere to go.
        if (!scaler.needs_row(y)) return m_unused.data();
        return &m_band[static_cast<size_t>(y - m_bandTop) * m_width * 3];
    }
    bool needs_row(uint32_t y) const override { return scaler.needs_row(y); }
    void finish_band(uint32_t lastRow) override {
        for (uint32_t y = m_bandTop; y <= lastRow; ++y)
            if (scaler.needs_row(y))
                scaler.add_row(y, &m_band[static_cast<size_t>(y - m_bandTop) * m_width * 3]);
        m_bandTop = lastRow + 1;
    }
    bool complete() const override { return scaler.complete(); }

private:
    uint32_t m_width = 0;
    uint32_t m_bandRows = 0;
    uint32_t m_bandTop = 0;
    std::vector<uint8_t> m_band;
    std::vector<uint8_t> m_unused;
};

// The decoder's device for one conversion: where the input comes from and where the MCUs go.
struct iodev {
    PictureFile* file;
    McuRowSink* sink;
    uint32_t width;  // of the decoder's output at the scale in use
};

unsigned jpeg_file_read(JpegDecoder* jd, uint8_t* buffer, unsigned count) {
    return static_cast<iodev*>(jd->device)->file->read(buffer, count);
}

// Copies the MCU's rows that the scaler reads into the sink's band; the MCU that ends a row
// of MCUs completes the band.
int jpeg_canvas_emit(JpegDecoder* jd, const uint8_t* pixels, const JpegRect& rect) {
    const iodev& io = *static_cast<iodev*>(jd->device);
    if (rect.left > rect.right || rect.right >= io.width || rect.top > rect.bottom) return 0;
    const size_t bytes = static_cast<size_t>(rect.right - rect.left + 1) * 3;
    for (uint32_t y = rect.top; y <= rect.bottom; ++y) {
        uint8_t* row = io.sink->band_row(y);
        if (row == nullptr) return 0;  // an MCU out of order: not something a decoder sends
        if (io.sink->needs_row(y))
            std::memcpy(row + static_cast<size_t>(rect.left) * 3, pixels, bytes);
        pixels += bytes;
    }
    if (rect.right + 1u == io.width) io.sink->finish_band(rect.bottom);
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

// The scaled rectangle, `bytes` a pixel, into its place on a canvas of the background colour.
void place_into_canvas(const uint8_t* scaled, unsigned bytes, const FitPlacement& at,
                       uint32_t background, PictureCanvas& canvas) {
    canvas.pixels.fill(background & 0xFFFFFF);
    for (int y = 0; y < at.dh; ++y) {
        for (int x = 0; x < at.dw; ++x) {
            const uint8_t* p = scaled + (static_cast<size_t>(y) * at.dw + x) * bytes;
            canvas.at(at.dx + x, at.dy + y) =
                static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
}

// Smooth: the decoder's 1/8 size (one pixel a block, no inverse DCT) when every destination
// pixel covers at least kBlocksForOneEighth blocks each way, else the full size. At 1/8 a
// block cut by a destination pixel's edge gives each side its mean, not its detail; with
// fewer blocks a pixel those cut blocks weigh too much (a 2268 x 1512 photo at 1.5 to 1.8
// blocks a pixel came out at 36.5 to 38.6 dB against the exact average, the 12 MP photo at
// about 3 blocks a pixel at 41.5 to 42). Its 1/2 and 1/4 sizes are left out: they are
// colour-converted at full size and then averaged, so they take longer than the full size
// does, and they lose the detail at the area's edges that the full size keeps.
constexpr double kBlocksForOneEighth = 2.5;

uint8_t smooth_scale(const FitPlacement& at) {
    const double reach = 8 * kBlocksForOneEighth;
    return at.sw >= reach * at.dw && at.sh >= reach * at.dh ? 3 : 0;
}

}  // namespace

CheckedPicture check_jpeg_picture(const std::string& path, const PictureOptions& options) {
    CheckedPicture picture;
    ConversionResult& result = picture.result;
    result.kind = PictureKind::kJpeg;
    PictureFile file = open_picture_file(path, PictureKind::kJpeg, result.refusal);
    if (!file.is_open()) return picture;

    std::unique_ptr<uint8_t[]> pool(new (std::nothrow) uint8_t[kJpegPoolSize]);
    auto scaled =
        std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kCanvasWidth * kCanvasHeight * 4]());
    auto canvas = std::make_unique<PictureCanvas>();
    if (!pool || !scaled) {
        result.refusal.kind = RefusalKind::kNoMemory;
        return picture;
    }
    iodev io{&file, nullptr, 0};
    JpegDecoder jd;
    JpegResult r = jpeg_decoder_parse_headers(&jd, jpeg_file_read, pool.get(), kJpegPoolSize, &io);
    describe_header(jd, result);
    if (r != DEC_OK) {
        refuse_jpeg(result, r, jd.refusal);
        return picture;
    }
    const FitPlacement at = place_picture(jd.width, jd.height, options);
    const uint32_t mcuRows = 8u * jd.mcuHeight;
    const uint8_t scale = options.smooth ? smooth_scale(at) : 0;
    const double reduced = 1.0 / (1u << scale);
    const unsigned bytes = options.smooth ? 3 : 4;
    std::unique_ptr<McuRowSink> sink;
    bool started = false;
    if (options.smooth) {
        auto area = std::make_unique<AreaSink>();
        io.width = jd.width >> scale;
        const uint32_t height = jd.height >> scale;
        const SourceArea part{at.sx * reduced, at.sy * reduced, at.sw * reduced, at.sh * reduced};
        const AreaPicture out{scaled.get(), static_cast<uint32_t>(at.dw),
                              static_cast<uint32_t>(at.dh), static_cast<size_t>(at.dw) * 3};
        started = area->start(io.width, std::max(1u, mcuRows >> scale)) &&
                  area->scaler.start(io.width, height, 3, part, out);
        sink = std::move(area);
    } else {
        auto bilinear = std::make_unique<BilinearSink>();
        io.width = jd.width;
        started = bilinear->scaler.start(
            jd.width, jd.height, BandedBilinearScaler::Area{at.sx, at.sy, at.sw, at.sh},
            static_cast<uint16_t>(at.dw), static_cast<uint16_t>(at.dh), mcuRows, scaled.get());
        sink = std::move(bilinear);
    }
    if (!started) {
        result.refusal.kind = RefusalKind::kNoMemoryForWidth;
        result.refusal.number = jd.width;
        return picture;
    }
    io.sink = sink.get();
    r = jpeg_decoder_decode(&jd, jpeg_canvas_emit, scale);
    if (r != DEC_OK || !sink->complete()) {
        refuse_jpeg(result, r == DEC_OK ? DEC_BAD_DATA : r, jd.refusal);
        return picture;
    }
    place_into_canvas(scaled.get(), bytes, at, options.background, *canvas);
    picture.canvas = std::move(canvas);
    result.ok = true;
    return picture;
}

}  // namespace orvelo
