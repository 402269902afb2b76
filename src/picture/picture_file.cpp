#include "picture/picture_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "picture/picture_refusal.h"
#include "platform/file/file.h"

namespace orvelo {

namespace {

// What the first bytes of a file show it holds.
enum class Content { kJpeg, kGif, kUnknown };

std::string extension_of(const std::string& path) {
    return path_to_utf8(path_from_utf8(path).extension());
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

FileType file_type_of(NodeKind node) {
    switch (node) {
        case NodeKind::kFolder:
            return FileType::kFolder;
        case NodeKind::kFifo:
            return FileType::kFifo;
        case NodeKind::kCharDevice:
            return FileType::kCharDevice;
        case NodeKind::kBlockDevice:
            return FileType::kBlockDevice;
        case NodeKind::kSocket:
            return FileType::kSocket;
        case NodeKind::kOther:
            break;
    }
    return FileType::kOther;
}

// The JPEG start-of-image marker followed by another marker, or a GIF signature.
Content sniff(std::FILE* file) {
    unsigned char head[6] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Content::kJpeg;
    if (got >= 6 && std::memcmp(head, "GIF8", 4) == 0 && (head[4] == '7' || head[4] == '9') &&
        head[5] == 'a')
        return Content::kGif;
    return Content::kUnknown;
}

PictureKind as_picture(Content content) {
    return content == Content::kJpeg ? PictureKind::kJpeg : PictureKind::kGif;
}

// Why a file whose name chose `kind` is refused for what it holds; kNone when it may go on.
PictureRefusal mismatch(const std::string& path, PictureKind kind, Content content) {
    PictureRefusal why;
    why.extension = extension_of(path);
    why.expected = kind;
    if (content != Content::kUnknown) why.held = as_picture(content);
    switch (kind) {
        case PictureKind::kJpeg:
        case PictureKind::kGif: {
            const Content other = kind == PictureKind::kJpeg ? Content::kGif : Content::kJpeg;
            if (content != other) return {};
            why.kind = picture_kind(path) == kind ? RefusalKind::kNamedAsOther
                                                  : RefusalKind::kNotTheKindAsked;
            return why;
        }
        case PictureKind::kOther:
            break;
    }
    why.kind =
        content == Content::kUnknown ? RefusalKind::kNotAPicture : RefusalKind::kUnsupportedName;
    return why;
}

PictureRefusal cannot_open(const std::string& path, const std::string& system) {
    PictureRefusal why;
    why.kind = RefusalKind::kCannotOpen;
    why.file = path;
    why.system = system;
    return why;
}

PictureRefusal not_regular(NodeKind node) {
    PictureRefusal why;
    why.kind = RefusalKind::kNotRegularFile;
    why.type = file_type_of(node);
    return why;
}

}  // namespace

PictureKind picture_kind(const std::string& path) {
    const std::string ext = upper(extension_of(path));
    if (ext == ".JPG" || ext == ".JPEG") return PictureKind::kJpeg;
    if (ext == ".GIF") return PictureKind::kGif;
    return PictureKind::kOther;
}

PictureFile open_picture_file(const std::string& path, PictureKind kind, uint64_t& size,
                              PictureRefusal& reason) {
    // Only a regular file is opened: opening a FIFO waits for a writer, and opening some
    // devices does something.
    OpenedFile opened = open_regular_file(path);
    if (opened.file == nullptr) {
        reason = opened.notRegular ? not_regular(opened.node) : cannot_open(path, opened.error);
        return nullptr;
    }
    PictureFile file(opened.file);
    reason = mismatch(path, kind, sniff(file.get()));
    if (reason.kind != RefusalKind::kNone || kind == PictureKind::kOther) return nullptr;
    size = opened.size;
    return file;
}

}  // namespace orvelo
