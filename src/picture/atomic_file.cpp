/*
 * Both overloads of replace_file_atomically run one sequence: create a temporary file, let the
 * callback fill it, flush and close it, rename it over the target, then sync the folder. The data
 * is synced before the rename, so the target's name is not switched to content still waiting to be
 * written. When a step between the creation and the rename reports failure, the temporary file is
 * unlinked and the target keeps its content.
 */
#include "picture/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvelo {

namespace {

std::string describe(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// A bare "a.png" gives ".", since an empty folder name could not be opened by sync_folder.
std::string folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The folder as the user knows it, also when `path` has no folder part.
std::string folder_name(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::filesystem::path full =
        parent.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(parent, ec);
    return ec ? folder_of(path) : full.lexically_normal().string();
}

// A name beside the target that no other writer (thread or process) picks at the same time.
// The file is created with mode 0666 so that the user's umask decides, as for any new file.
int create_temporary(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes a name already taken fail with EEXIST, and the next counter value is tried;
        // other errors return at once with errno set for the caller.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// After the rename the folder entry itself must reach the disk too.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already taken effect here, so a failed sync is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Closes `file` on both outcomes, so the callback must leave it open.
bool write_and_close(std::FILE* file, const AtomicWriteFn& write, const std::string& tempPath,
                     std::string& error) {
    bool ok = write(file, error);
    // fflush hands stdio's buffer to the system, which fsync below cannot do; ferror catches an
    // earlier failed write that the callback did not report.
    if (ok && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        error = describe("cannot write '" + tempPath + "'", errno);
        ok = false;
    }
    if (ok && ::fsync(::fileno(file)) != 0) {
        error = describe("cannot flush '" + tempPath + "' to the disk", errno);
        ok = false;
    }
    // fclose runs even after a failure, but the first error's message is kept.
    if (std::fclose(file) != 0 && ok) {
        error = describe("cannot close '" + tempPath + "'", errno);
        ok = false;
    }
    return ok;
}

}  // namespace

bool replace_file_atomically(const std::string& path, const AtomicWriteFn& write,
                             std::string& error) {
    std::string tempPath;
    const int fd = create_temporary(path, tempPath);
    if (fd < 0) {
        // Saved first, because building the message makes calls that can change errno.
        const int err = errno;
        error = describe("cannot write '" + std::filesystem::path(path).filename().string() +
                             "' in the folder '" + folder_name(path) + "'",
                         err);
        return false;
    }
    // On success the stream owns fd and fclose closes it; on failure fd is still ours to close.
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        error = describe("cannot write '" + tempPath + "'", errno);
        ::close(fd);
        ::unlink(tempPath.c_str());
        return false;
    }
    if (!write_and_close(file, write, tempPath, error)) {
        ::unlink(tempPath.c_str());
        return false;
    }
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        error = describe("cannot replace '" + path + "'", errno);
        ::unlink(tempPath.c_str());
        return false;
    }
    sync_folder(folder_of(path));
    return true;
}

bool replace_file_atomically(const std::string& path, const uint8_t* data, size_t size,
                             std::string& error) {
    return replace_file_atomically(
        path,
        [&](std::FILE* file, std::string& err) {
            // With size 0 nothing is written and the target becomes an empty file.
            if (size != 0 && std::fwrite(data, 1, size, file) != size) {
                err = describe("cannot write beside '" + path + "'", errno);
                return false;
            }
            return true;
        },
        error);
}

}  // namespace orvelo
