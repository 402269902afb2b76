/*
 * Reads whole files under a size limit and reports what a path names, on top of the open and name
 * conversion calls that each system defines for itself. Failures come back inside the returned
 * value, with the reason in words.
 */
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/file/file.h"

namespace orvelo {

WholeFile read_whole_file(const std::string& path, uint64_t maxSize) {
    WholeFile whole;
    std::FILE* f = open_file(path, "rb", &whole.error);
    // `result` starts as kOpenFailed and open_file has filled in the error, so nothing needs
    // setting.
    if (f == nullptr) return whole;
    long long size = -1;
    // 64-bit offsets: a file over 2 GiB must be refused by its size, not misread.
#if defined(_WIN32)
    if (_fseeki64(f, 0, SEEK_END) == 0) size = _ftelli64(f);
    const bool rewound = _fseeki64(f, 0, SEEK_SET) == 0;
#else
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    const bool rewound = fseeko(f, 0, SEEK_SET) == 0;
#endif
    if (size < 0 || !rewound) {
        whole.result = ReadWholeResult::kReadFailed;
        // Taken before fclose, which may change errno.
        whole.error = last_error_text();
        std::fclose(f);
        return whole;
    }
    whole.size = static_cast<uint64_t>(size);
    // A file of exactly maxSize bytes is still read. `size` is already set, so the caller can tell
    // how large a refused file is.
    if (whole.size > maxSize) {
        whole.result = ReadWholeResult::kTooLarge;
        std::fclose(f);
        return whole;
    }
    whole.bytes.resize(static_cast<size_t>(whole.size));
    // An empty file skips fread, as data() of an empty vector may be null.
    const size_t got =
        whole.bytes.empty() ? 0 : std::fread(whole.bytes.data(), 1, whole.bytes.size(), f);
    // A file that grew meanwhile is read to its checked size; one that shrank fails.
    if (got != whole.bytes.size() || std::ferror(f) != 0) {
        whole.result = ReadWholeResult::kReadFailed;
        whole.error = std::ferror(f) != 0 ? last_error_text() : "the file became shorter";
        whole.bytes.clear();
    } else {
        whole.result = ReadWholeResult::kRead;
    }
    std::fclose(f);
    return whole;
}

FileStatus file_status(const std::string& path) {
    FileStatus status;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path_from_utf8(path), ec);
    // A missing file may set `ec` too, but that is an ordinary answer and is handled below as
    // kMissing, the default kind.
    if (ec && st.type() != std::filesystem::file_type::not_found) {
        status.kind = FileKind::kUnknown;
        status.error = ec.message();
        return status;
    }
    switch (st.type()) {
        case std::filesystem::file_type::not_found:
            status.error = std::make_error_code(std::errc::no_such_file_or_directory).message();
            break;
        case std::filesystem::file_type::regular:
            status.kind = FileKind::kRegular;
            status.size = std::filesystem::file_size(path_from_utf8(path), ec);
            break;
        case std::filesystem::file_type::directory:
            status.kind = FileKind::kFolder;
            break;
        default:
            status.kind = FileKind::kOther;
            break;
    }
    return status;
}

std::string last_error_text() {
    // Reads errno as it stands, so call it straight after the failed call, before another one can
    // overwrite it.
    return std::strerror(errno);
}

}  // namespace orvelo
