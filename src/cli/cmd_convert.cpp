// orvelo-cli convert: a picture into the device's picture file "jpg.bin", with PNG previews of
// what the device will show.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/png_writer.h"
#include "picture/atomic_file.h"
#include "picture/gif_renderer.h"
#include "picture/picture_conversion.h"
#include "platform/trace.h"

namespace orvelo::cli {

namespace {

enum class PictureKind { Jpeg, Gif, Other };

struct ConvertOptions {
    std::string picture;
    std::string output = kPictureFileName;
    std::string preview;    // PNG of the 160 x 128 canvas; empty for none
    std::string framesDir;  // GIF only: every frame as PNG, and the delays
};

// The extension decides, in any letter case, as on the picture page.
PictureKind kind_of(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext == ".JPG" || ext == ".JPEG") return PictureKind::Jpeg;
    if (ext == ".GIF") return PictureKind::Gif;
    return PictureKind::Other;
}

// Gives kExitOk when the arguments are usable, else the usage error's exit code.
int parse_options(const Args& args, ConvertOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* value = nullptr;
        if (a == "-o" || a == "--output") value = &o.output;
        if (a == "--preview") value = &o.preview;
        if (a == "--frames") value = &o.framesDir;
        if (value != nullptr) {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return usage_error(a + " needs a file or folder name");
            *value = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return usage_error("convert: unknown option '" + a + "'");
        } else if (o.picture.empty()) {
            o.picture = a;
        } else {
            return usage_error("convert takes one picture, not '" + a + "' as well");
        }
    }
    if (o.picture.empty())
        return usage_error("convert needs a picture (a .jpg, .jpeg or .gif file)");
    return kExitOk;
}

std::string file_size_text(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? std::string() : " (" + std::to_string(size) + " bytes)";
}

// The diagnostic lines of the JPEG path, shown with --trace.
void trace_jpeg_header(const ConversionResult& r) {
    trace("AA,%d,%d\r\n", r.width, r.height);
    trace(",%s\r\n", r.sampling == "greyscale" ? "4:0:0" : r.sampling.c_str());
    trace(",%d\r\n", r.restartInterval);
    trace(",%d\r\n", static_cast<int>(r.poolUsed));
}

int write_preview(const std::string& path, const PictureCanvas& canvas) {
    std::string error;
    if (!write_canvas_png(path, canvas, error))
        return report_error("the preview could not be written: " + error);
    std::printf("preview: %s\n", path.c_str());
    return kExitOk;
}

int convert_jpeg(const ConvertOptions& o) {
    if (!o.framesDir.empty()) return usage_error("--frames is for GIF pictures");
    PictureState page;
    const ConversionResult r = convert_jpeg_picture(page, o.picture, o.output);
    if (r.width != 0 && !r.sampling.empty()) trace_jpeg_header(r);
    if (!r.ok) return report_error(o.picture + ": " + r.reason);
    std::printf("%s: JPEG %u x %u, %s, stretched to 160 x 128 -> %s%s\n", o.picture.c_str(),
                r.width, r.height, r.sampling.c_str(), o.output.c_str(),
                file_size_text(o.output).c_str());
    return o.preview.empty() ? kExitOk : write_preview(o.preview, page.snapshot());
}

// Plays the GIF once as the preview does, writing every frame when asked to; gives the number
// of frames and leaves the first in `first`.
int play_gif_frames(const std::vector<uint8_t>& data, const std::string& framesDir,
                    PictureCanvas& first, size_t& frames) {
    auto renderer = std::make_unique<GifRenderer>();
    auto canvas = std::make_unique<PictureCanvas>();
    renderer->set_canvas(canvas.get());
    renderer->read_header(data.data(), data.size());
    std::string delays = "# frame, delay in hundredths of a second\n";
    uint16_t delay = 0;
    for (frames = 0; renderer->next_frame(0, 0, delay) == 0; ++frames) {
        if (frames == 0) first = *canvas;
        if (framesDir.empty()) continue;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04zu.png", frames + 1);
        std::string error;
        if (!write_canvas_png((std::filesystem::path(framesDir) / name).string(), *canvas, error))
            return report_error("the frames could not be written: " + error);
        delays += std::string(name) + " " + std::to_string(delay) + "\n";
    }
    if (framesDir.empty()) return kExitOk;
    std::string error;
    const std::string list = (std::filesystem::path(framesDir) / "delays.txt").string();
    if (!replace_file_atomically(list, reinterpret_cast<const uint8_t*>(delays.data()),
                                 delays.size(), error))
        return report_error("the list of delays could not be written: " + error);
    std::printf("frames: %zu PNG files and delays.txt in %s\n", frames, framesDir.c_str());
    return kExitOk;
}

int convert_gif(const ConvertOptions& o) {
    std::vector<uint8_t> data;
    ConversionResult r = read_gif_picture(o.picture, data);
    if (!r.ok) return report_error(o.picture + ": " + r.reason);
    if (!replace_file_atomically(o.output, data.data(), data.size(), r.reason))
        return report_error(o.picture + ": " + r.reason);
    std::printf("%s: GIF %u x %u, copied unchanged -> %s%s\n", o.picture.c_str(), r.width, r.height,
                o.output.c_str(), file_size_text(o.output).c_str());
    if (r.width != kCanvasWidth || r.height != kCanvasHeight) {
        std::fprintf(stderr,
                     "orvelo-cli: warning: the GIF's screen is %u x %u; the device shows 160 x 128 "
                     "from the top left corner, without stretching\n",
                     r.width, r.height);
    }
    std::error_code ec;
    if (!o.framesDir.empty() && !std::filesystem::is_directory(o.framesDir, ec) &&
        !std::filesystem::create_directories(o.framesDir, ec))
        return report_error("cannot create the folder '" + o.framesDir + "': " + ec.message());

    auto first = std::make_unique<PictureCanvas>();
    size_t frames = 0;
    if (const int status = play_gif_frames(data, o.framesDir, *first, frames); status != kExitOk)
        return status;
    return o.preview.empty() ? kExitOk : write_preview(o.preview, *first);
}

}  // namespace

int cmd_convert(const GlobalOptions&, const Args& args) {
    ConvertOptions o;
    if (const int status = parse_options(args, o); status != kExitOk) return status;
    switch (kind_of(o.picture)) {
        case PictureKind::Jpeg:
            return convert_jpeg(o);
        case PictureKind::Gif:
            return convert_gif(o);
        case PictureKind::Other:
            break;
    }
    return report_error(o.picture + ": not a picture the device takes (.jpg, .jpeg or .gif)");
}

}  // namespace orvelo::cli
