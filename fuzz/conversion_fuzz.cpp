// The whole conversion of the picture a user opens, from the file's bytes: the name chooses the
// path, the content is classified, the JPEG decoded and stretched or the GIF checked, and the
// device's picture file written. The first input byte chooses the name (bits 0-1: ".jpg",
// ".gif", ".JPEG" or ".png") and the options (bits 2-3 the fit, 4 smooth, 5 a crop centre,
// 6 a background colour, 7 fitting a large GIF to the screen); the rest is the file. What comes
// out must read back: the JPEG as a 160 x 128 baseline picture our own decoder takes, the GIF
// byte for byte (or, fitted, as a GIF no larger than the screen), and the animation's first
// frame must be the picture the check drew. Pictures larger than fuzz_bounds.h allows are not
// converted.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_bounds.h"
#include "fuzz_files.h"
#include "picture/gif/gif_renderer.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/picture_conversion.h"
#include "picture/picture_fit.h"

namespace {

std::vector<uint8_t> read_back(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) std::abort();
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

std::string write_output(const orvelo::CheckedPicture& picture) {
    const std::string path = (orvelo::fuzz::scratch_folder() / "jpg.bin").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::string error;
    if (!orvelo::write_picture_file(picture, f, error)) std::abort();  // a scratch file
    std::fclose(f);
    return path;
}

void check_jpeg_output(const std::string& path) {
    bool openFailed = false;
    const orvelo::JpegPicture back = orvelo::jpeg_decode_file(path, 0, openFailed, false);
    if (openFailed || back.result != orvelo::DEC_OK) std::abort();
    if (back.width != orvelo::kCanvasWidth || back.height != orvelo::kCanvasHeight) std::abort();
}

void check_gif_output(const orvelo::CheckedPicture& picture, const std::vector<uint8_t>& file,
                      const std::vector<uint8_t>& written, bool fitted) {
    if (written != *picture.gif) std::abort();
    if (!fitted && written != file) std::abort();
    static auto canvas = std::make_unique<orvelo::PictureCanvas>();
    orvelo::GifRenderer renderer;
    renderer.set_canvas(canvas.get());
    canvas->clear_white();
    if (renderer.read_header(written.data(), written.size()) != 0) std::abort();
    if (written != file && (renderer.screen_width() > orvelo::kCanvasWidth ||
                            renderer.screen_height() > orvelo::kCanvasHeight))
        std::abort();  // a fitted GIF fits
    uint16_t delay = 0;
    if (renderer.next_frame(0, 0, delay) != 0) std::abort();  // the check drew a frame
    if (canvas->pixels != picture.canvas->pixels) std::abort();
    for (uint32_t frames = 1; renderer.next_frame(0, 0, delay) == 0; ++frames)
        if (frames > orvelo::fuzz::kMaxGifFrames) std::abort();
}

orvelo::PictureOptions options_of(uint8_t b) {
    static const orvelo::FitMode kFits[] = {orvelo::FitMode::Stretch, orvelo::FitMode::Crop,
                                            orvelo::FitMode::Fit, orvelo::FitMode::Stretch};
    orvelo::PictureOptions options;
    options.fit = kFits[(b >> 2) & 3];
    options.smooth = (b & 0x10) != 0;
    if ((b & 0x20) != 0) options.cropAt = std::array<double, 2>{b * 0.75, -3.5 + b};
    if ((b & 0x40) != 0) options.background = (0x123456u * b) & 0xFFFFFFu;
    options.gifFit = (b & 0x80) != 0;
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;
    static const char* const kNames[] = {"picture.jpg", "picture.gif", "picture.JPEG",
                                         "picture.png"};
    const std::vector<uint8_t> file(data + 1, data + size);
    const orvelo::PictureOptions options = options_of(data[0]);
    if (!orvelo::fuzz::jpeg_within_bounds(file.data(), file.size()) ||
        !orvelo::fuzz::gif_within_bounds(file.data(), file.size(),
                                         options.gifFit ? orvelo::fuzz::kMaxFitWork : ~uint64_t{0}))
        return -1;
    const std::string path =
        orvelo::fuzz::scratch_file(kNames[data[0] & 3], file.data(), file.size());
    const orvelo::CheckedPicture picture = orvelo::check_picture(path, options);
    const orvelo::ConversionResult& result = picture.result;
    if (!result.ok) {
        if (picture.canvas || picture.gif || result.refusal.kind == orvelo::RefusalKind::kNone)
            std::abort();
        return 0;
    }
    if (!picture.canvas || result.kind == orvelo::PictureKind::kOther) std::abort();
    const std::string out = write_output(picture);
    if (result.kind == orvelo::PictureKind::kJpeg) {
        if (picture.gif) std::abort();
        check_jpeg_output(out);
    } else {
        if (!picture.gif) std::abort();
        check_gif_output(picture, file, read_back(out), options.gifFit);
    }
    return 0;
}
