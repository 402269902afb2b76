#include "picture/picture_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>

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

// The JPEG start-of-image marker followed by another marker, or a GIF signature.
Content sniff(PictureFile& file) {
    uint8_t head[6] = {};
    const unsigned got = file.read(head, sizeof head);
    file.rewind();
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
    why.type = node;
    return why;
}

}  // namespace

PictureKind picture_kind(const std::string& path) {
    const std::string ext = upper(extension_of(path));
    if (ext == ".JPG" || ext == ".JPEG") return PictureKind::kJpeg;
    if (ext == ".GIF") return PictureKind::kGif;
    return PictureKind::kOther;
}

PictureFile::PictureFile(const std::string& path, PictureRefusal* why) {
    OpenedFile opened = open_regular_file(path);
    if (opened.file == nullptr) {
        if (why != nullptr)
            *why = opened.notRegular ? not_regular(opened.node) : cannot_open(path, opened.error);
        return;
    }
    m_file.reset(opened.file);
    m_size = opened.size;
    // The decoder asks for 512 bytes at a time; with stdio's default 4 KB a 4 MB photo costs a
    // thousand system calls, which weigh on a whole conversion. (glibc keeps its own size
    // unless it is handed the buffer.)
    // Left uninitialised, as stdio fills it (make_unique_for_overwrite, which says so, is
    // missing from the WebAssembly build's C++ library).
    m_buffer = std::unique_ptr<char[]>(new (std::nothrow) char[opened.readBuffer]);
    if (m_buffer) std::setvbuf(m_file.get(), m_buffer.get(), _IOFBF, opened.readBuffer);
}

unsigned PictureFile::read(uint8_t* buffer, unsigned count) {
    if (!m_file) return 0;
    if (buffer != nullptr) {
        const size_t got = std::fread(buffer, 1, count, m_file.get());
        m_pos += got;
        return static_cast<unsigned>(got);
    }
    if (m_pos > m_size || m_size - m_pos < count) return 0;
    // In steps that a 32-bit long holds, as it is on Windows.
    for (unsigned left = count; left > 0;) {
        const unsigned step = std::min(left, 1u << 30);
        if (std::fseek(m_file.get(), static_cast<long>(step), SEEK_CUR) != 0) return 0;
        left -= step;
    }
    m_pos += count;
    return count;
}

bool PictureFile::read_all(std::vector<uint8_t>& data, std::string& error) {
    rewind();
    data.resize(static_cast<size_t>(m_size));
    const size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), m_file.get());
    m_pos = got;
    if (got == data.size() && std::ferror(m_file.get()) == 0) return true;
    error = std::ferror(m_file.get()) != 0 ? last_error_text() : std::string();
    data.clear();
    return false;
}

void PictureFile::rewind() {
    if (m_file) std::rewind(m_file.get());
    m_pos = 0;
}

PictureFile open_picture_file(const std::string& path, PictureKind kind, PictureRefusal& reason) {
    PictureFile file(path, &reason);
    if (!file.is_open()) return file;
    reason = mismatch(path, kind, sniff(file));
    if (reason.kind != RefusalKind::kNone || kind == PictureKind::kOther) return PictureFile();
    return file;
}

}  // namespace orvelo
