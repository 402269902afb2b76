#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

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

const char* kind_name(Content content) {
    return content == Content::kJpeg ? "a JPEG" : "a GIF";
}

std::string file_type_words(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISCHR(mode)) return "it is a character device";
    if (S_ISBLK(mode)) return "it is a block device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a file of data";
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

// Why a file whose name chose `kind` is refused for what it holds; empty when it may go on.
std::string mismatch(const std::string& path, PictureKind kind, Content content) {
    const std::string ext = extension_of(path);
    const std::string named =
        ext.empty() ? std::string(" but its name has no extension") : " but is named " + ext;
    switch (kind) {
        case PictureKind::kJpeg:
            if (content != Content::kGif) return {};
            return picture_kind(path) == PictureKind::kJpeg ? "this file holds a GIF" + named
                                                            : "this file holds a GIF, not a JPEG";
        case PictureKind::kGif:
            if (content != Content::kJpeg) return {};
            return picture_kind(path) == PictureKind::kGif ? "this file holds a JPEG" + named
                                                           : "this file holds a JPEG, not a GIF";
        case PictureKind::kOther:
            break;
    }
    const std::string takes = "; only .jpg, .jpeg and .gif files are taken";
    if (content == Content::kUnknown) return "not a picture the device takes (.jpg, .jpeg or .gif)";
    return std::string("this file holds ") + kind_name(content) + named + takes;
}

}  // namespace

PictureKind picture_kind(const std::string& path) {
    const std::string ext = upper(extension_of(path));
    if (ext == ".JPG" || ext == ".JPEG") return PictureKind::kJpeg;
    if (ext == ".GIF") return PictureKind::kGif;
    return PictureKind::kOther;
}

PictureFile open_picture_file(const std::string& path, PictureKind kind, uint64_t& size,
                              std::string& reason) {
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening some
    // devices does something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = "cannot open '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file (" + file_type_words(st.st_mode) + ")";
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0) {
        reason = "cannot open '" + path + "': " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(opened.st_mode)) {  // replaced between the two looks
        reason = "not a regular file (" + file_type_words(opened.st_mode) + ")";
        ::close(fd);
        return nullptr;
    }
    PictureFile file(::fdopen(fd, "rb"));
    if (!file) {
        reason = "cannot open '" + path + "': " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    reason = mismatch(path, kind, sniff(file.get()));
    if (!reason.empty() || kind == PictureKind::kOther) return nullptr;
    size = static_cast<uint64_t>(opened.st_size);
    return file;
}

}  // namespace orvelo
