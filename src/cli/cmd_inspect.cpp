// orvelo-cli inspect: what a user needs to know about a picture before converting it, and
// optionally the decoded picture as a PPM file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "picture/atomic_file.h"
#include "picture/jpeg_picture.h"

namespace orvelo::cli {

namespace {

struct InspectArgs {
    std::string picture;
    std::string dump;  // empty: no dump
};

int parse_inspect_args(const Args& args, InspectArgs& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dump") {
            if (i + 1 >= args.size()) return usage_error("--dump needs a file name, e.g. out.ppm");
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

// The first bytes of the file, to tell a GIF from everything else.
bool read_head(const std::string& path, unsigned char (&head)[10], size_t& got) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    got = std::fread(head, 1, sizeof head, f);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void print_field(const char* name, const std::string& value) {
    std::printf("  %-18s %s\n", name, value.c_str());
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

int inspect_gif(const InspectArgs& a, const unsigned char* head) {
    const unsigned width = head[6] | head[7] << 8;
    const unsigned height = head[8] | head[9] << 8;
    std::printf("%s\n", a.picture.c_str());
    print_field("format:", std::string(reinterpret_cast<const char*>(head), 6));
    print_field("size:", std::to_string(width) + " x " + std::to_string(height));
    print_field("result:", "sent to the device as it is (GIF pictures are not converted)");
    if (!a.dump.empty()) return report_error("--dump writes decoded JPEG pictures only");
    return kExitOk;
}

// The decoded picture as a binary PPM, streamed row by row while it is decoded, and replaced
// whole or not at all so that a failure leaves an earlier dump intact. `decoded` says whether
// `p` tells how the picture decodes: not when the output could not even be created or a
// write failed half-way.
bool write_ppm_atomically(const InspectArgs& a, JpegPicture& p, bool& openFailed, bool& decoded,
                          std::string& error) {
    return replace_file_atomically(
        a.dump,
        [&](std::FILE* f, std::string& why) {
            std::string writeError;
            p = jpeg_decode_file_to_ppm(a.picture, f, openFailed, writeError);
            // A picture that cannot be opened is reported by the plain decode after this.
            decoded = !openFailed && writeError.empty();
            if (openFailed) return false;
            if (p.result == DEC_OK) return true;
            why = "cannot write " + a.dump + ": " +
                  (writeError.empty() ? std::string(jpeg_result_text(p.result, p.refusal))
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
        std::printf("%s\n", a.picture.c_str());
        print_field("format:", "unknown");
        print_field("result:", "not a JPEG or GIF picture");
        return kExitFailed;
    }
    std::printf("%s\n", a.picture.c_str());
    print_field("format:", process_name(h.refusal));
    if (h.width != 0 || h.height != 0)
        print_field("size:", std::to_string(h.width) + " x " + std::to_string(h.height));
    if (!h.sampling.empty()) print_field("sampling:", h.sampling);
    if (h.result == DEC_OK)
        print_field("restart interval:",
                    h.restartInterval == 0
                        ? std::string("none")
                        : "every " + std::to_string(h.restartInterval) + " MCUs");
    const std::string reason(jpeg_result_text(p.result, p.refusal));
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
        print_field("written:", a.dump);
    }
    return kExitOk;
}

}  // namespace

int cmd_inspect(const GlobalOptions&, const Args& args) {
    InspectArgs a;
    if (int rc = parse_inspect_args(args, a); rc != kExitOk) return rc;
    unsigned char head[10] = {};
    size_t got = 0;
    if (!read_head(a.picture, head, got))
        return report_error("cannot read " + a.picture + ": " + std::strerror(errno));
    if (got >= 10 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return inspect_gif(a, head);
    return inspect_jpeg(a);
}

}  // namespace orvelo::cli
