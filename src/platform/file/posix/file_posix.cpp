/*
 * Answers questions about paths and opens files through POSIX calls, for the rest of the program.
 * Opening a data file goes by descriptor: the path is looked at, opened, looked at again through
 * the descriptor and then wrapped in a stream. Failures come back as text or as a fallback value,
 * not as exceptions of their own. No state is kept between calls, though relative paths depend on
 * the process's current directory.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/file/file.h"

namespace orvelo {

std::FILE* open_file(const std::string& path, const char* mode, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr && error != nullptr) *error = last_error_text();
    return f;
}

namespace {

NodeKind node_kind(mode_t mode) {
    if (S_ISDIR(mode)) return NodeKind::kFolder;
    if (S_ISFIFO(mode)) return NodeKind::kFifo;
    if (S_ISCHR(mode)) return NodeKind::kCharDevice;
    if (S_ISBLK(mode)) return NodeKind::kBlockDevice;
    if (S_ISSOCK(mode)) return NodeKind::kSocket;
    return NodeKind::kOther;
}

}  // namespace

// The first stat keeps folders, pipes and devices from being opened at all, since opening a device
// can itself have effects. On success the caller owns the stream.
OpenedFile open_regular_file(const std::string& path) {
    OpenedFile opened;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        opened.error = std::strerror(errno);
        return opened;
    }
    if (!S_ISREG(st.st_mode)) {
        opened.notRegular = true;
        opened.node = node_kind(st.st_mode);
        return opened;
    }
    // A pipe put at this path after the stat would hold a plain open until a writer came;
    // O_NONBLOCK prevents that. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0) {
        // errno is read before close, which may overwrite it.
        opened.error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return opened;
    }
    if (!S_ISREG(now.st_mode)) {  // replaced between the two looks
        opened.notRegular = true;
        opened.node = node_kind(now.st_mode);
        ::close(fd);
        return opened;
    }
    opened.file = ::fdopen(fd, "rb");
    // A failed fdopen leaves the descriptor with us, so it is closed here; after success fclose
    // closes it.
    if (opened.file == nullptr) {
        opened.error = std::strerror(errno);
        ::close(fd);
        return opened;
    }
    opened.size = static_cast<uint64_t>(now.st_size);
#ifdef __EMSCRIPTEN__
    // In the page the files are held by the browser's main thread, and each read of another
    // thread is a round trip to it that costs far more than the copy: half a 12-megapixel
    // decode went to them. A file (in memory already) is read in one go, up to a bound.
    constexpr uint64_t kWholeReadBound = 64u << 20;
    // A 10 MiB file gets a 10 MiB buffer, a 100 MiB file gets 64 MiB, and a tiny one keeps the
    // default size.
    opened.readBuffer =
        static_cast<size_t>(std::clamp(opened.size, uint64_t{opened.readBuffer}, kWholeReadBound));
#endif
    return opened;
}

// Device and inode are compared, not names, so a link to the output file matches too.
bool names_standard_output(const std::string& path) {
    struct stat out {
    }, named{};
    return !path.empty() && ::fstat(STDOUT_FILENO, &out) == 0 &&
           ::stat(path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}

bool can_write_in_folder(const std::string& folder, std::string& error) {
    if (::access(folder.c_str(), W_OK) == 0) return true;
    error = std::strerror(errno);
    return false;
}

std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return path.string();
}

std::string current_directory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

// With /home/u as current directory, "./a//../b" becomes "/home/u/a/../b".
std::string absolute_path(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) return path;
    std::string full(buf);
    // "." steps are dropped; ".." stays, since the folder before it may be a link.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view step(path.data() + start, end - start);
        if (!step.empty() && step != ".") {
            // The current directory may be "/", which already ends in a slash.
            if (full.back() != '/') full += '/';
            full += step;
        }
        start = end + 1;
    }
    return full;
}

std::string canonical_name(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

bool local_time(std::time_t when, std::tm& out) {
    return localtime_r(&when, &out) != nullptr;
}

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) != 0;
}

}  // namespace orvelo
