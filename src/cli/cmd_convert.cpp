// orvelo-cli convert: a picture into the device's picture file "jpg.bin", with PNG previews of
// what the device will show.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/texts/option_words.h"
#include "app/texts/output_words.h"
#include "app/texts/picture_words.h"
#include "cli/commands.h"
#include "cli/outputs.h"
#include "cli/png_writer.h"
#include "picture/gif/gif_renderer.h"
#include "picture/gif/gif_screen.h"
#include "picture/picture_conversion.h"
#include "picture/picture_fit.h"
#include "platform/console.h"
#include "platform/file/atomic_file.h"
#include "platform/file/file.h"
#include "platform/trace.h"

namespace orvelo::cli {

namespace {

namespace fs = std::filesystem;

// Shared by the code that writes the list and the check that keeps other outputs off its name.
constexpr const char* kDelaysName = "delays.txt";

// What the command line asked for, filled by parse_options and then only read. An empty preview or
// framesDir means that the option was not given.
struct ConvertOptions {
    std::string picture;
    std::string output = kPictureFileName;
    std::string preview;    // PNG of the 160 x 128 canvas; empty for none
    std::string framesDir;  // GIF only: every frame as PNG, and the delays
    PictureOptions picture_options;

    // Pairs each single-file output with its option, so that an error can name the option. The
    // --frames folder is left out because it stands for many files, which check_frames_names and
    // check_frames_place look after.
    std::vector<OutputName> outputs() const { return {{"-o", output}, {"--preview", preview}}; }
};

// The options that choose how the picture becomes 160 x 128; false, with `problem` set, for
// a value that is not one of theirs.
bool parse_picture_option(const std::string& option, const std::string& value, PictureOptions& p,
                          OptionProblem& problem) {
    if (option == "--fit") {
        const std::optional<FitMode> mode = parse_fit_mode(value);
        if (mode) p.fit = *mode;
        // Set even when the value is good; the caller reads it only after a false.
        problem = OptionProblem::kBadFit;
        return mode.has_value();
    }
    if (option == "--background") {
        const std::optional<uint32_t> rgb = parse_background(value);
        if (rgb) p.background = *rgb;
        problem = OptionProblem::kBadBackground;
        return rgb.has_value();
    }
    // Whatever is neither --fit nor --background is taken as --crop-at. The caller lets in just
    // the names in is_picture_option, so a name added there needs a branch above.
    p.cropAt = parse_crop_at(value);
    problem = OptionProblem::kBadCropAt;
    return p.cropAt.has_value();
}

// These options take a value that parse_picture_option understands; --smooth and --gif-fit are
// plain switches and are handled before.
bool is_picture_option(const std::string& a) {
    return a == "--fit" || a == "--background" || a == "--crop-at";
}

// Gives kExitOk when the arguments are usable, else the usage error's exit code.
int parse_options(const Args& args, ConvertOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--smooth" || a == "--gif-fit") {
            (a == "--smooth" ? o.picture_options.smooth : o.picture_options.gifFit) = true;
            continue;
        }
        if (is_picture_option(a)) {
            // Starts as the one problem found here, a missing value; parse_picture_option replaces
            // it when the value itself is wrong.
            OptionProblem problem = OptionProblem::kNeedsValue;
            if (i + 1 >= args.size())
                return usage_error(option_problem_words(problem, a, "", Language::kEnglish));
            const std::string& value = args[++i];
            if (!parse_picture_option(a, value, o.picture_options, problem))
                return usage_error(option_problem_words(problem, a, value, Language::kEnglish));
            continue;
        }
        std::string* value = nullptr;
        if (a == "-o" || a == "--output") value = &o.output;
        if (a == "--preview") value = &o.preview;
        if (a == "--frames") value = &o.framesDir;
        if (value != nullptr) {
            // An empty name is refused, since further on an empty string means that the option is
            // absent.
            if (i + 1 >= args.size() || args[i + 1].empty())
                return usage_error(a + " needs a file or folder name");
            *value = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as an option and is taken as the picture's name.
            return usage_error("unknown option '" + a + "' for convert");
        } else if (o.picture.empty()) {
            o.picture = a;
        } else {
            return usage_error("convert takes one picture, not '" + a + "' as well");
        }
    }
    if (o.picture.empty())
        return usage_error("convert needs a picture (a .jpg, .jpeg or .gif file)");
    // Checked after the loop because --frames may stand before the picture on the command line.
    if (!o.framesDir.empty() && picture_kind(o.picture) == PictureKind::kJpeg)
        return usage_error("--frames is for GIF pictures");
    return kExitOk;
}

// Pads to four digits and grows beyond them: 7 gives "frame-0007.png", 12345 gives
// "frame-12345.png". Even a 20-digit number makes 30 characters, which fit the buffer with the
// terminator.
std::string frame_name(size_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04zu.png", number);
    return name;
}

// The number of a frame file this command writes ("frame-0007.png" is 7); 0 for any other name.
size_t frame_number(const std::string& name) {
    constexpr size_t kPrefix = 6, kSuffix = 4;  // "frame-", ".png"
    // The name must be longer than prefix and suffix together, so at least one character is left
    // between them for the digits.
    if (name.size() <= kPrefix + kSuffix || name.compare(0, kPrefix, "frame-") != 0 ||
        name.compare(name.size() - kSuffix, kSuffix, ".png") != 0)
        return 0;
    size_t number = 0;
    for (size_t i = kPrefix; i < name.size() - kSuffix; ++i) {
        // The bound stops the number before it can overflow: at most 100000000 is multiplied by
        // ten, which still fits 32 bits.
        if (name[i] < '0' || name[i] > '9' || number > 100000000) return 0;
        number = number * 10 + static_cast<size_t>(name[i] - '0');
    }
    // Building the name again refuses other spellings of the number. "frame-7.png" parses as 7,
    // but this command would write "frame-0007.png", so the file is not taken for one of its own.
    // Zero is refused because frames count from 1.
    return number != 0 && frame_name(number) == name ? number : 0;
}

// Both the checks before the conversion and the names written during it rest on this rule; a
// further file written into the folder must be added here.
bool is_ours_in_frames(const std::string& name) {
    return name == kDelaysName || frame_number(name) != 0;
}

// A bare file name has no parent path, and "." then stands for the current folder so that it can
// be compared with another folder.
std::string folder_of(const std::string& path) {
    const fs::path parent = path_from_utf8(path).parent_path();
    return parent.empty() ? std::string(".") : path_to_utf8(parent);
}

// Files that --frames writes must be neither the picture nor another output.
int check_frames_names(const ConvertOptions& o) {
    if (o.framesDir.empty()) return kExitOk;
    const std::string words = "--frames '" + o.framesDir + "'";
    for (const OutputName& out : o.outputs()) {
        // An option not given and standard output have no file that could clash.
        if (out.name.empty() || out.name == kStandardOutputName) continue;
        // Works by name and folder, so it also finds a clash with a file that does not exist yet:
        // --preview out/frame-0001.png with --frames out is refused.
        if (is_ours_in_frames(path_to_utf8(path_from_utf8(out.name).filename())) &&
            names_same_file(folder_of(out.name), o.framesDir))
            return usage_error(out.option + " '" + out.name + "' is one of the files that " +
                               words + " writes");
    }
    std::error_code ec;
    // The second pass goes through the files already in the folder and asks whether one is the
    // picture or an output under whatever name that was given. If the folder cannot be opened, for
    // instance because it is yet to be made, the loop has no entries and nothing is refused.
    for (const auto& entry : fs::directory_iterator(path_from_utf8(o.framesDir), ec)) {
        if (!is_ours_in_frames(path_to_utf8(entry.path().filename()))) continue;
        const std::string path = path_to_utf8(entry.path());
        if (names_same_file(path, o.picture))
            return usage_error(words + ": '" + path +
                               "' is the picture itself, which would be overwritten");
        for (const OutputName& out : o.outputs()) {
            if (!out.name.empty() && out.name != kStandardOutputName &&
                names_same_file(path, out.name))
                return usage_error(out.option + " '" + out.name + "' is one of the files that " +
                                   words + " writes");
        }
    }
    return kExitOk;
}

// --frames names a folder that exists or can be made, and that takes new files.
int check_frames_place(const ConvertOptions& o) {
    if (o.framesDir.empty()) return kExitOk;
    const std::string words = "--frames '" + o.framesDir + "'";
    std::error_code ec;
    fs::path existing = path_from_utf8(o.framesDir);
    // Climbs to the nearest ancestor that exists: for a/b/c with only a present, it stops at a.
    // The comparison with the parent ends the climb at a root, which is its own parent.
    while (!fs::exists(existing, ec) && existing.has_parent_path() &&
           existing.parent_path() != existing)
        existing = existing.parent_path();
    // A relative path of which no part exists ends at its first part, such as x for x/y, and would
    // be made in the current folder.
    if (!fs::exists(existing, ec)) existing = ".";
    // True when no climbing was needed, so the folder itself is there; it only selects the wording
    // of the errors below.
    const bool made = existing == path_from_utf8(o.framesDir);
    if (!fs::is_directory(existing, ec)) {
        return report_error(made ? words + " is not a folder"
                                 : "cannot make the folder " + words + ": '" +
                                       path_to_utf8(existing) + "' is not a folder");
    }
    std::string why;
    // Tests the folder that exists now. The missing ones are not made until report_gif, so a
    // refused command leaves none behind.
    if (!can_write_in_folder(path_to_utf8(existing), why))
        return report_error((made ? "cannot write in the folder " : "cannot make the folder ") +
                            words + ": " + why);
    return kExitOk;
}

// Gives nothing for standard output or when the size cannot be read; the report line then simply
// ends after the output's name.
std::string file_size_text(const std::string& path) {
    if (path == kStandardOutputName) return {};
    std::error_code ec;
    const auto size = fs::file_size(path_from_utf8(path), ec);
    return ec ? std::string() : " (" + std::to_string(size) + " bytes)";
}

// The diagnostic lines of the JPEG path, shown with --trace.
void trace_jpeg_header(const ConversionResult& r) {
    trace("AA,%d,%d\r\n", r.width, r.height);
    trace(",%s\r\n", r.sampling == "greyscale" ? "4:0:0" : r.sampling.c_str());
    trace(",%d\r\n", r.restartInterval);
    trace(",%d\r\n", static_cast<int>(r.poolUsed));
}

// Runs after the device's file has been written, so a failure here gives an error code but leaves
// that file in place.
int write_preview(const ConvertOptions& o, const PictureCanvas& canvas, std::FILE* report) {
    std::string error;
    if (!write_canvas_png(o.preview, canvas, error))
        return report_error("the preview could not be written: " + error);
    print_text(report, "preview: %s\n", output_words(o.preview).c_str());
    return kExitOk;
}

// How the picture became 160 x 128: "stretched to 160 x 128" as ever by default, else the part
// that shows and where it went.
std::string jpeg_fit_words(const ConversionResult& r, const PictureOptions& p) {
    const FitPlacement at = place_picture(r.width, r.height, p);
    char words[200] = "";
    // No default: a fit mode added without its words here does not build.
    switch (p.fit) {
        case FitMode::Crop:
            // The source rectangle can have fractions, and %g prints them without trailing zeros:
            // 112.5 stays 112.5, while 150.0 becomes 150.
            std::snprintf(words, sizeof words, "cropped to 160 x 128 (%g x %g from %g,%g)", at.sw,
                          at.sh, at.sx, at.sy);
            break;
        case FitMode::Fit:
            std::snprintf(words, sizeof words, "fitted into 160 x 128 (%d x %d at %d,%d on %s)",
                          at.dw, at.dh, at.dx, at.dy, format_background(p.background).c_str());
            break;
        case FitMode::Stretch:
            std::snprintf(words, sizeof words, "stretched to 160 x 128");
            break;
        case FitMode::kCount:
            break;
    }
    return std::string(words) + (p.smooth ? ", smooth" : "");
}

// Called once the output is complete, because the line it prints includes the size of the finished
// file.
int report_jpeg(const ConvertOptions& o, const CheckedPicture& picture, std::FILE* report) {
    const ConversionResult& r = picture.result;
    print_text(report, "%s: JPEG %u x %u, %s, %s -> %s%s\n", o.picture.c_str(), r.width, r.height,
               r.sampling.c_str(), jpeg_fit_words(r, o.picture_options).c_str(),
               output_words(o.output).c_str(), file_size_text(o.output).c_str());
    return o.preview.empty() ? kExitOk : write_preview(o, *picture.canvas, report);
}

// Frames of an earlier run beyond this run's last would pass for part of this GIF.
bool remove_stale_frames(const std::string& folder, size_t frames, std::string& error) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_from_utf8(folder), ec)) {
        // Names that are not frames give 0 and are passed over, delays.txt among them. After a run
        // of 12 frames, frame-0012.png stays and frame-0013.png goes.
        if (frame_number(path_to_utf8(entry.path().filename())) <= frames) continue;
        const fs::file_status st = entry.symlink_status(ec);
        // symlink_status looks at the entry itself, so a link is removed without touching its
        // target, and a folder that happens to have a frame's name is left alone.
        if (!fs::is_regular_file(st) && !fs::is_symlink(st)) continue;
        if (!fs::remove(entry.path(), ec)) {
            error =
                "cannot remove the old frame '" + path_to_utf8(entry.path()) + "': " + ec.message();
            return false;
        }
    }
    // If the folder could not be opened, the loop ran zero times and ec still holds the reason.
    if (ec) error = "cannot read the folder '" + folder + "': " + ec.message();
    return !ec;
}

// Plays the GIF once as the preview does, writing every frame and the list of delays. The
// frames are written plainly and flushed to the disk together at the end: they are for looking
// at, not the device's file.
int write_gif_frames(const std::vector<uint8_t>& data, const std::string& framesDir,
                     size_t& frames) {
    auto renderer = std::make_unique<GifRenderer>();
    auto canvas = std::make_unique<PictureCanvas>();
    renderer->set_canvas(canvas.get());
    renderer->read_header(data.data(), data.size());
    std::string delays = "# frame, delay in hundredths of a second\n";
    uint16_t delay = 0;
    std::string error;
    // Any result other than 0 ends the playing. Files are numbered from 1 while `frames` counts
    // those finished, so at the end it equals the last file's number, which remove_stale_frames
    // relies on.
    for (frames = 0; renderer->next_frame(0, 0, delay) == 0; ++frames) {
        const std::string name = frame_name(frames + 1);
        if (!write_canvas_png(path_to_utf8(path_from_utf8(framesDir) / name), *canvas, error,
                              OutputSync::kPlain))
            return report_error("the frames could not be written: " + error);
        // One line for each frame, such as "frame-0001.png 10" for a tenth of a second.
        delays += name + " " + std::to_string(delay) + "\n";
    }
    const AtomicWriteFn writeDelays = [&delays](std::FILE* file, std::string& why) {
        if (std::fwrite(delays.data(), 1, delays.size(), file) == delays.size()) return true;
        why = std::strerror(errno);
        return false;
    };
    if (!write_file(path_to_utf8(path_from_utf8(framesDir) / kDelaysName), writeDelays, error,
                    OutputSync::kPlain))
        return report_error("the list of delays could not be written: " + error);
    // Comes after the new frames and the list are written, so a run that fails earlier has not
    // removed the surplus frames of the previous one.
    if (!remove_stale_frames(framesDir, frames, error))
        return report_error("the frames could not be written: " + error);
    // Last, so that the flush comes after the list of delays and the removals as well as the
    // frames.
    if (OutputFailure failure; !sync_folder_contents(framesDir, failure))
        return report_error("the frames could not be written: " +
                            output_failure_words(failure, Language::kEnglish));
    return kExitOk;
}

int report_gif(const ConvertOptions& o, const CheckedPicture& picture, std::FILE* report) {
    const ConversionResult& r = picture.result;
    // --gif-fit alone is not enough: a GIF that already fits the screen is reported as copied
    // unchanged.
    const bool fitted = o.picture_options.gifFit && gif_larger_than_screen(r.width, r.height);
    print_text(report, "%s: GIF %u x %u, %s -> %s%s\n", o.picture.c_str(), r.width, r.height,
               fitted ? "fitted to 160 x 128" : "copied unchanged", output_words(o.output).c_str(),
               file_size_text(o.output).c_str());
    // Smaller screens are warned about too, not just larger ones. The warning goes to stderr,
    // apart from the report.
    if (!fitted && (r.width != kCanvasWidth || r.height != kCanvasHeight)) {
        print_text(stderr,
                   "orvelo-cli: warning: the GIF's screen is %u x %u; the device shows 160 x 128 "
                   "from the top left corner, without stretching\n",
                   r.width, r.height);
    }
    if (!o.framesDir.empty()) {
        std::error_code ec;
        // The folder is looked for first because create_directories also returns false when there
        // was nothing left to make, which would read as a failure.
        if (!fs::is_directory(path_from_utf8(o.framesDir), ec) &&
            !fs::create_directories(path_from_utf8(o.framesDir), ec))
            return report_error("cannot make the folder '" + o.framesDir + "': " + ec.message());
        size_t frames = 0;
        if (const int status = write_gif_frames(*picture.gif, o.framesDir, frames);
            status != kExitOk)
            return status;
        print_text(report, "frames: %zu PNG file%s and %s in %s\n", frames, frames == 1 ? "" : "s",
                   kDelaysName, o.framesDir.c_str());
    }
    // The preview comes last, so it is not written when the frames failed.
    return o.preview.empty() ? kExitOk : write_preview(o, *picture.canvas, report);
}

// The picture page's sequence up to the preview: the picture checked, then the device's file
// written; the previews come after, from the same checked picture.
int convert(const ConvertOptions& o, std::FILE* report) {
    const CheckedPicture picture = check_picture(o.picture, o.picture_options);
    const ConversionResult& r = picture.result;
    // Traced before the result is judged, so that a JPEG whose header was read shows its details
    // even when the conversion is then refused.
    if (r.kind == PictureKind::kJpeg && r.width != 0 && !r.sampling.empty()) trace_jpeg_header(r);
    if (!r.ok) return report_error(o.picture + ": " + conversion_reason(r));
    std::string error;
    const AtomicWriteFn write = [&picture](std::FILE* file, std::string& why) {
        return write_picture_file(picture, file, why);
    };
    // The reports below name the output and its size, so they must wait for this to succeed.
    if (!write_output(o.output, write, error)) return report_error(o.picture + ": " + error);
    return picture.gif ? report_gif(o, picture, report) : report_jpeg(o, picture, report);
}

}  // namespace

// Everything that can be refused is checked before convert writes the output: first the arguments,
// then the picture's presence, then the names and places of the outputs.
int cmd_convert(const GlobalOptions&, const Args& args) {
    ConvertOptions o;
    if (const int status = parse_options(args, o); status != kExitOk) return status;
    if (const int status = refuse_missing_input(o.picture); status != kExitOk) return status;
    // The checks run in this order and the first to fail gives the exit code. The unary plus turns
    // each lambda into a plain function pointer, so that all four have one type and can stand in
    // the same list.
    for (const auto check :
         {+[](const ConvertOptions& c) { return check_output_names(c.picture, c.outputs()); },
          &check_frames_names,
          +[](const ConvertOptions& c) { return check_output_places(c.outputs()); },
          &check_frames_place}) {
        if (const int status = check(o); status != kExitOk) return status;
    }
    // The report's stream depends on the outputs because one of them may be standard output.
    return convert(o, report_stream(o.outputs()));
}

}  // namespace orvelo::cli
