// orvelo-cli inspect: what a user needs to know about a picture before converting it, and
// optionally the decoded picture as a PPM file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/texts/picture_words.h"
#include "cli/commands.h"
#include "cli/outputs.h"
#include "picture/gif/gif_screen.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/picture_conversion.h"
#include "platform/console.h"
#include "platform/file/atomic_file.h"

namespace orvelo::cli {

namespace {

struct InspectArgs {
    std::string picture;
    std::string dump;  // empty: no dump; "-": standard output
};

// The report's lines: standard output, unless the dump goes there.
std::FILE* g_report = stdout;

int parse_inspect_args(const Args& args, InspectArgs& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dump") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return usage_error(
                    "--dump needs a file name, e.g. out.ppm (- for standard output)");
            out.dump = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return usage_error("unknown option '" + args[i] + "' for inspect");
        } else if (out.picture.empty()) {
            out.picture = args[i];
        } else {
            return usage_error("inspect takes one PICTURE");
        }
    }
    if (out.picture.empty()) return usage_error("inspect needs a PICTURE");
    return kExitOk;
}

void print_field(const char* name, const std::string& value) {
    print_text(g_report, "  %-18s %s\n", name, value.c_str());
}

std::string process_name(JpegRefusal refusal) {
    switch (refusal) {
        case JpegRefusal::Progressive:
            return "JPEG, progressive";
        case JpegRefusal::Lossless:
            return "JPEG, lossless";
        case JpegRefusal::Arithmetic:
            return "JPEG, arithmetic-coded";
        case JpegRefusal::Extended:
            return "JPEG, extended sequential";
        case JpegRefusal::Hierarchical:
            return "JPEG, hierarchical";
        default:
            return "JPEG, baseline";
    }
}

// The GIF path's own check, the one that convert makes: header and first frame.
int inspect_gif(const InspectArgs& a) {
    const CheckedPicture picture = check_picture(a.picture);
    const ConversionResult& r = picture.result;
    print_text(g_report, "%s\n", a.picture.c_str());
    print_field("format:", picture.gif && picture.gif->size() >= 6
                               ? std::string(picture.gif->begin(), picture.gif->begin() + 6)
                               : "GIF");
    if (r.width != 0 || r.height != 0)
        print_field("size:", std::to_string(r.width) + " x " + std::to_string(r.height));
    print_field("result:", r.ok ? "sent to the device as it is (GIF pictures are not converted)"
                                : conversion_reason(r));
    if (r.ok && gif_larger_than_screen(r.width, r.height)) {
        print_field("on the device:", gif_corner_words(r.width, r.height, Language::kEnglish));
        print_field("", "(convert --gif-fit makes a 160 x 128 copy that shows all of it)");
    }
    if (!a.dump.empty()) return report_error("--dump writes decoded JPEG pictures only");
    return r.ok ? kExitOk : kExitFailed;
}

// The decoded picture as a binary PPM, streamed row by row while it is decoded, and replaced
// whole or not at all so that a failure leaves an earlier dump intact ("-": standard output).
// `decoded` says whether `p` tells how the picture decodes: not when the output could not even be
// created or a write failed half-way.
bool write_ppm_atomically(const InspectArgs& a, JpegPicture& p, bool& openFailed, bool& decoded,
                          std::string& error) {
    return write_output(
        a.dump,
        [&](std::FILE* f, std::string& why) {
            std::string writeError;
            p = jpeg_decode_file_to_ppm(a.picture, f, openFailed, writeError);
            // A picture that cannot be opened is reported by the plain decode after this.
            decoded = !openFailed && writeError.empty();
            if (openFailed) return false;
            if (p.result == DEC_OK) return true;
            why = "cannot write " + a.dump + ": " +
                  (writeError.empty()
                       ? std::string(jpeg_result_words(p.result, p.refusal, Language::kEnglish))
                       : writeError);
            return false;
        },
        error);
}

int inspect_jpeg(const InspectArgs& a) {
    bool openFailed = false;
    JpegPicture p;
    bool decoded = false;
    bool dumped = false;
    std::string dumpError;
    if (!a.dump.empty()) dumped = write_ppm_atomically(a, p, openFailed, decoded, dumpError);
    if (!decoded) p = jpeg_decode_file(a.picture, 0, openFailed, false);
    if (openFailed) return report_error("cannot read " + a.picture + ": " + std::strerror(errno));
    const JpegHeaderInfo& h = p.header;
    if (h.refusal == JpegRefusal::NotJpeg) {
        print_text(g_report, "%s\n", a.picture.c_str());
        print_field("format:", "unknown");
        print_field("result:", "not a JPEG or GIF picture");
        return kExitFailed;
    }
    print_text(g_report, "%s\n", a.picture.c_str());
    print_field("format:", process_name(h.refusal));
    if (h.width != 0 || h.height != 0)
        print_field("size:", std::to_string(h.width) + " x " + std::to_string(h.height));
    if (!h.sampling.empty()) print_field("sampling:", h.sampling);
    if (h.result == DEC_OK)
        print_field("restart interval:",
                    h.restartInterval == 0
                        ? std::string("none")
                        : "every " + std::to_string(h.restartInterval) + " MCUs");
    const std::string reason(jpeg_result_words(p.result, p.refusal, Language::kEnglish));
    print_field("result:", reason);
    if (p.result != DEC_OK && h.result == DEC_OK && p.rowsDecoded > 0)
        print_field("", "(the first " + std::to_string(p.rowsDecoded) + " of " +
                            std::to_string(p.height) + " rows decode)");
    if (p.result != DEC_OK) {
        if (!a.dump.empty()) return report_error("cannot write " + a.dump + ": " + reason);
        return kExitFailed;
    }
    if (!a.dump.empty()) {
        if (!dumped) return report_error(dumpError);
        print_field("written:", output_words(a.dump));
    }
    return kExitOk;
}

}  // namespace

int cmd_inspect(const GlobalOptions&, const Args& args) {
    InspectArgs a;
    if (int rc = parse_inspect_args(args, a); rc != kExitOk) return rc;
    if (int rc = refuse_missing_input(a.picture); rc != kExitOk) return rc;
    const std::vector<OutputName> outputs = {{"--dump", a.dump}};
    if (int rc = check_output_names(a.picture, outputs); rc != kExitOk) return rc;
    if (int rc = check_output_places(outputs); rc != kExitOk) return rc;
    g_report = report_stream(outputs);
    // The same decision as convert's: the name chooses the path, a regular file only, and
    // content of the other kind refused.
    const ConversionResult c = classify_picture(a.picture);
    if (!c.ok) {
        print_text(g_report, "%s\n", a.picture.c_str());
        print_field("result:", conversion_reason(c));
        return kExitFailed;
    }
    return c.kind == PictureKind::kGif ? inspect_gif(a) : inspect_jpeg(a);
}

}  // namespace orvelo::cli
