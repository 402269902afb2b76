// The system's steps of the careful replacement on POSIX: links followed by hand, so that the
// file they lead to is replaced and the link stays; the temporary file made and renamed through
// a handle of its folder; the earlier file's mode and owner taken over.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/file/atomic_file.h"
#include "platform/file/atomic_file_system.h"

namespace orvelo {

namespace atomic_file {

namespace {

namespace fs = std::filesystem;

// Links followed before giving up, as the system itself does for path lookups.
constexpr int kMostLinks = 40;

std::string parent_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

PlaceKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return PlaceKind::kRegular;
    if (S_ISCHR(mode) || S_ISFIFO(mode)) return PlaceKind::kDirect;
    if (S_ISDIR(mode)) return PlaceKind::kFolder;
    if (S_ISSOCK(mode)) return PlaceKind::kSocket;
    if (S_ISBLK(mode)) return PlaceKind::kBlockDevice;
    return PlaceKind::kOther;
}

void take_status(Place& place, const struct stat& st) {
    place.kind = kind_of(st.st_mode);
    place.mode = st.st_mode;
    place.owner = st.st_uid;
    place.group = st.st_gid;
}

std::FILE* open_stream(int fd, const Place& place, OutputFailure& failure) {
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        fail(failure, OutputProblem::kSystem, place, std::strerror(errno));
        ::close(fd);
    }
    return file;
}

// The replacement takes over the permission bits (and, where allowed, the owner) of the file
// it replaces. The set-user and set-group bits go only with the same owner.
bool keep_mode_of(int fd, const Place& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    const bool sameOwner = now.st_uid == old.owner && now.st_gid == old.group;
    const bool owned = sameOwner || ::fchown(fd, old.owner, old.group) == 0;
    mode_t mode = old.mode & 07777;
    if (!owned) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    return ::fchmod(fd, mode) == 0;
}

// A short name beside the target that no other writer (thread or process) picks at the same
// time.
int open_temporary(int folder, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary_name(static_cast<unsigned long>(::getpid()));
        const int fd =
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool find_place(Place& place, OutputFailure& failure) {
    // What the system's own lookup finds decides first: it also follows links that name no
    // path, such as /dev/stdout on a pipe (/proc/self/fd/1 -> "pipe:[…]").
    struct stat found {};
    const bool exists = ::stat(place.given.c_str(), &found) == 0;
    if (exists && !S_ISREG(found.st_mode)) {
        take_status(place, found);
        return true;
    }
    std::string path = place.given;
    struct stat st {};
    for (int hops = 0;; ++hops) {
        if (::lstat(path.c_str(), &st) != 0) {
            // A missing file, or a folder on the way that is not one: the folder check says so.
            if (errno != ENOENT && errno != ENOTDIR) {
                fail(failure, OutputProblem::kSystem, place, std::strerror(errno));
                return false;
            }
            place.kind = PlaceKind::kMissing;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            take_status(place, st);
            break;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0 || hops == kMostLinks) {
            fail(failure, OutputProblem::kLinkNotFollowed, place,
                 std::strerror(length < 0 ? errno : ELOOP));
            return false;
        }
        const fs::path next(std::string(target, static_cast<size_t>(length)));
        path = next.is_absolute() ? next.string() : (fs::path(path).parent_path() / next).string();
    }
    place.resolved = path;
    if (exists && (place.kind != PlaceKind::kRegular || st.st_dev != found.st_dev ||
                   st.st_ino != found.st_ino)) {
        // A regular file that its links' text does not lead to (a file open on a process's
        // descriptor, for instance): it cannot be replaced by name, so it is written in place.
        take_status(place, found);
        place.kind = PlaceKind::kDirect;
        place.resolved = place.given;
    }
    return true;
}

FolderState check_folder(const std::string& folder, std::string& system) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return FolderState::kMissing;
        system = std::strerror(errno);
        return FolderState::kUnreadable;
    }
    if (!S_ISDIR(st.st_mode)) return FolderState::kNotFolder;
    if (::access(folder.c_str(), W_OK) != 0) {
        system = std::strerror(errno);
        return FolderState::kNotWritable;
    }
    return FolderState::kUsable;
}

// A device or a FIFO takes the bytes as they come; replacing it would destroy it.
std::FILE* open_direct(const Place& place, OutputFailure& failure) {
    const int truncate = S_ISREG(place.mode) ? O_TRUNC : 0;
    const int fd =
        ::open(place.resolved.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | truncate);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(place.mode))
            fail(failure, OutputProblem::kFifoNoReader, place);
        else
            fail(failure, OutputProblem::kSystem, place, std::strerror(errno));
        return nullptr;
    }
    // Non-blocking only to not wait for a reader; the writing itself may wait for one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return open_stream(fd, place, failure);
}

std::FILE* open_in_place(const Place& place, OutputFailure& failure) {
    const int fd =
        ::open(place.resolved.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail_in_folder(failure, place, std::strerror(errno));
        return nullptr;
    }
    return open_stream(fd, place, failure);
}

std::FILE* create_temporary(const Place& place, Temporary& temp, OutputFailure& failure) {
    const int folder =
        ::open(parent_of(place.resolved).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        fail_in_folder(failure, place, std::strerror(errno));
        return nullptr;
    }
    const bool existed = place.kind == PlaceKind::kRegular;
    // An existing file's content stays private until the file has its owner's mode.
    const int fd = open_temporary(folder, existed ? 0600 : 0666, temp.path);
    if (fd < 0) {
        fail_in_folder(failure, place, std::strerror(errno));
        ::close(folder);
        return nullptr;
    }
    temp.folder = folder;
    std::FILE* file = nullptr;
    if (existed && !keep_mode_of(fd, place)) {
        fail(failure, OutputProblem::kModeNotKept, place, std::strerror(errno));
        ::close(fd);
    } else {
        file = open_stream(fd, place, failure);
    }
    if (file == nullptr) end_temporary(place, temp, false, failure);
    return file;
}

bool flush_to_disk(std::FILE* file, std::string& system) {
    if (::fsync(::fileno(file)) == 0) return true;
    system = std::strerror(errno);
    return false;
}

bool put_in_place(const Place& place, const Temporary& temp, OutputFailure& failure) {
    const int folder = static_cast<int>(temp.folder);
    const std::string name = fs::path(place.resolved).filename().string();
    if (::renameat(folder, temp.path.c_str(), folder, name.c_str()) == 0) return true;
    fail(failure, OutputProblem::kNotReplaced, place, std::strerror(errno));
    return false;
}

void end_temporary(const Place&, Temporary& temp, bool ok, OutputFailure&) {
    const int folder = static_cast<int>(temp.folder);
    if (ok) {
        ::fsync(folder);  // the new folder entry must reach the disk too
    } else {
        ::unlinkat(folder, temp.path.c_str(), 0);
    }
    ::close(folder);
    temp.folder = -1;
}

void remove_file(const std::string& path) {
    ::unlink(path.c_str());
}

FileIdentity file_identity(const std::string& path) {
    FileIdentity identity;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return identity;
    identity.exists = identity.known = true;
    identity.volume = st.st_dev;
    identity.index = st.st_ino;
    return identity;
}

// The file's full name with the folder's links resolved, for files that may not exist yet.
std::string comparable_name(const std::string& path) {
    Place place;
    place.given = place.resolved = path;
    OutputFailure ignored;
    if (!find_place(place, ignored)) place.resolved = path;
    const fs::path resolved(place.resolved);
    char folder[PATH_MAX];
    if (::realpath(parent_of(place.resolved).c_str(), folder) != nullptr)
        return (fs::path(folder) / resolved.filename()).string();
    std::error_code ec;
    return fs::absolute(resolved, ec).lexically_normal().string();
}

}  // namespace atomic_file

bool sync_folder_contents(const std::string& folder, OutputFailure& failure) {
    failure = {};
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        failure.problem = OutputProblem::kFolderNotSynced;
        failure.folder = folder;
        failure.system = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace orvelo
