// Opening a picture the user named: which path its name chooses, what its first bytes say it
// holds, and a file handle only for a regular file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace orvelo {

// The two paths of the picture page, chosen by the name's extension in any letter case:
// ".jpg" and ".jpeg" take the JPEG path, ".gif" the GIF path; any other name is not a picture
// this program takes.
enum class PictureKind { kJpeg, kGif, kOther };

struct PictureRefusal;

PictureKind picture_kind(const std::string& path);

struct PictureFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using PictureFile = std::unique_ptr<std::FILE, PictureFileCloser>;

// Opens `path` for the path its name chose. Only a regular file is opened: a FIFO or a device
// is refused at once, never waited on. A file whose first bytes show the other kind of picture
// is refused ("this file holds a GIF but is named .jpg"); a file that is neither kind is left
// to the decoder, which says what is wrong with it. kOther is always refused. On success the
// file is at its start and `size` holds its length; on failure `reason` says why, to be worded
// in the reader's language (picture_refusal.h).
PictureFile open_picture_file(const std::string& path, PictureKind kind, uint64_t& size,
                              PictureRefusal& reason);

}  // namespace orvelo
