#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "picture/picture_refusal.h"

namespace orvelo {

namespace {

// What the first bytes of a file show it holds.
enum class Content { kJpeg, kGif, kUnknown };

std::string extension_of(const std::string& path) {
    return std::filesystem::path(path).extension().string();
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

FileType file_type_of(mode_t mode) {
    if (S_ISDIR(mode)) return FileType::kFolder;
    if (S_ISFIFO(mode)) return FileType::kFifo;
    if (S_ISCHR(mode)) return FileType::kCharDevice;
    if (S_ISBLK(mode)) return FileType::kBlockDevice;
    if (S_ISSOCK(mode)) return FileType::kSocket;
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

PictureRefusal cannot_open(const std::string& path, int err) {
    PictureRefusal why;
    why.kind = RefusalKind::kCannotOpen;
    why.file = path;
    why.system = std::strerror(err);
    return why;
}

PictureRefusal not_regular(mode_t mode) {
    PictureRefusal why;
    why.kind = RefusalKind::kNotRegularFile;
    why.type = file_type_of(mode);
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
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening some
    // devices does something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = cannot_open(path, errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = not_regular(st.st_mode);
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0) {
        reason = cannot_open(path, errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(opened.st_mode)) {  // replaced between the two looks
        reason = not_regular(opened.st_mode);
        ::close(fd);
        return nullptr;
    }
    PictureFile file(::fdopen(fd, "rb"));
    if (!file) {
        reason = cannot_open(path, errno);
        ::close(fd);
        return nullptr;
    }
    reason = mismatch(path, kind, sniff(file.get()));
    if (reason.kind != RefusalKind::kNone || kind == PictureKind::kOther) return nullptr;
    size = static_cast<uint64_t>(opened.st_size);
    return file;
}

}  // namespace orvelo
