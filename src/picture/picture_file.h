// Reading a picture the user named: which path its name chooses, what its first bytes say it
// holds, and the one reader of picture files, open only on a regular file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orvelo {

// The two paths of the picture page, chosen by the name's extension in any letter case:
// ".jpg" and ".jpeg" take the JPEG path, ".gif" the GIF path; any other name is not a picture
// this program takes.
enum class PictureKind { kJpeg, kGif, kOther };

struct PictureRefusal;

PictureKind picture_kind(const std::string& path);

// A picture file open for reading, over the platform's file layer. Only a regular file is
// opened: opening a FIFO waits for a writer, and opening some devices does something.
class PictureFile {
public:
    PictureFile() = default;
    // Opens `path`; when it cannot be opened (or is no regular file) the reader is closed and
    // `why` (when given) says why, to be worded in the reader's language (picture_refusal.h).
    explicit PictureFile(const std::string& path, PictureRefusal* why = nullptr);

    bool is_open() const { return m_file != nullptr; }
    uint64_t size() const { return m_size; }

    // The decoder's read (JpegReadFn): up to `count` bytes into `buffer`, giving how many were
    // read (fewer only at the end or on a read error). With a null buffer skips `count` bytes
    // and gives `count`, or 0 when that goes past the end: a short input, not a seek into
    // nothing.
    unsigned read(uint8_t* buffer, unsigned count);
    // The whole file from its start; false on a read error or a file that became shorter, with
    // the system's words (empty for a shorter file) in `error`.
    bool read_all(std::vector<uint8_t>& data, std::string& error);
    // Back to the start, after the first bytes were looked at.
    void rewind();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<char[]> m_buffer;  // stdio's buffer: declared first, so freed after the close
    std::unique_ptr<std::FILE, Closer> m_file;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};

// Opens `path` for the path its name chose. A file whose first bytes show the other kind of
// picture is refused ("this file holds a GIF but is named .jpg"); a file that is neither kind
// is left to the decoder, which says what is wrong with it. kOther is always refused. On
// success the file is at its start; on failure it is closed and `reason` says why.
PictureFile open_picture_file(const std::string& path, PictureKind kind, PictureRefusal& reason);

}  // namespace orvelo
