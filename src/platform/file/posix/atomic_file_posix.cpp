#include "platform/file/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace orvelo {

namespace {

namespace fs = std::filesystem;

// Links followed before giving up, as the system itself does for path lookups.
constexpr int kMostLinks = 40;

std::string describe(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

std::string in_quotes(const std::string& text) {
    return "'" + text + "'";
}

void fail(OutputFailure& failure, OutputProblem problem, const std::string& file,
          std::string english) {
    failure.problem = problem;
    failure.file = file;
    failure.english = std::move(english);
}

// A failure the system explains: its own words go into the sentence in either language.
void fail_system(OutputFailure& failure, OutputProblem problem, const std::string& file,
                 const std::string& what, int err) {
    fail(failure, problem, file, describe(what, err));
    failure.system = std::strerror(err);
}

std::string parent_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The folder part of `path` in words, as it was written; a bare name is in the current folder.
std::string folder_words(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) return "the folder " + in_quotes(parent.string());
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? std::string("the current folder")
              : "the current folder " + in_quotes(here.string());
}

// "dir/", "." and ".." name folders, whatever is on the disk.
bool names_a_folder(const std::string& path) {
    if (path.empty() || path.back() == '/') return true;
    const fs::path name = fs::path(path).filename();
    return name == "." || name == "..";
}

enum class Kind { kMissing, kRegular, kDirect, kFolder, kSocket, kBlockDevice, kOther };

// Where an output named `given` goes: the file at the end of its links, and what that is now.
struct Place {
    std::string given;
    std::string resolved;
    Kind kind = Kind::kMissing;
    struct stat st {};

    // The folder the file is (or will be) in, as a path.
    std::string folder_path() const {
        const fs::path parent = fs::path(resolved.empty() ? given : resolved).parent_path();
        if (!parent.empty()) return parent.string();
        std::error_code ec;
        const fs::path here = fs::current_path(ec);
        return ec ? std::string(".") : here.string();
    }
    // The folder the file is (or will be) in, in words the user recognises.
    std::string folder() const {
        if (resolved == given) return folder_words(given);
        return "the folder " + in_quotes(parent_of(resolved)) + " (where the link " +
               in_quotes(given) + " points)";
    }
};

Kind kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return Kind::kRegular;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return Kind::kDirect;
    if (S_ISDIR(st.st_mode)) return Kind::kFolder;
    if (S_ISSOCK(st.st_mode)) return Kind::kSocket;
    if (S_ISBLK(st.st_mode)) return Kind::kBlockDevice;
    return Kind::kOther;
}

// Follows the links at the end of `place.given` to the file they name, which may not exist yet.
bool follow_links(Place& place, OutputFailure& error) {
    // What the system's own lookup finds decides first: it also follows links that name no
    // path, such as /dev/stdout on a pipe (/proc/self/fd/1 -> "pipe:[…]").
    struct stat found {};
    const bool exists = ::stat(place.given.c_str(), &found) == 0;
    if (exists && !S_ISREG(found.st_mode)) {
        place.st = found;
        place.kind = kind_of(found);
        place.resolved = place.given;
        return true;
    }
    std::string path = place.given;
    for (int hops = 0;; ++hops) {
        if (::lstat(path.c_str(), &place.st) != 0) {
            // A missing file, or a folder on the way that is not one: the folder check says so.
            if (errno != ENOENT && errno != ENOTDIR) {
                fail_system(error, OutputProblem::kSystem, place.given,
                            "cannot write " + in_quotes(place.given), errno);
                return false;
            }
            place.kind = Kind::kMissing;
            break;
        }
        if (!S_ISLNK(place.st.st_mode)) {
            place.kind = kind_of(place.st);
            break;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0 || hops == kMostLinks) {
            fail_system(error, OutputProblem::kSystem, place.given,
                        "cannot follow the link " + in_quotes(place.given),
                        length < 0 ? errno : ELOOP);
            return false;
        }
        const fs::path next(std::string(target, static_cast<size_t>(length)));
        path = next.is_absolute() ? next.string() : (fs::path(path).parent_path() / next).string();
    }
    place.resolved = path;
    if (exists && (place.kind != Kind::kRegular || place.st.st_dev != found.st_dev ||
                   place.st.st_ino != found.st_ino)) {
        // A regular file that its links' text does not lead to (a file open on a process's
        // descriptor, for instance): it cannot be replaced by name, so it is written in place.
        place.st = found;
        place.kind = Kind::kDirect;
        place.resolved = place.given;
    }
    return true;
}

bool locate(const std::string& path, OutputSync sync, Place& place, OutputFailure& error) {
    place.given = path;
    if (path.empty()) {
        fail(error, OutputProblem::kNoName, path, "no file name given");
        return false;
    }
    if (names_a_folder(path)) {
        fail(error, OutputProblem::kNamesFolder, path,
             in_quotes(path) + " names a folder; give the name of a file");
        return false;
    }
    if (!follow_links(place, error)) return false;
    switch (place.kind) {
        case Kind::kFolder:
            fail(error, OutputProblem::kNamesFolder, path,
                 in_quotes(path) + " is a folder; give the name of a file");
            return false;
        case Kind::kSocket:
            fail(error, OutputProblem::kNotWritable, path,
                 in_quotes(path) + " is a socket; only files, character devices and FIFOs " +
                     "can be written");
            error.type = FileType::kSocket;
            return false;
        case Kind::kBlockDevice:
            fail(error, OutputProblem::kNotWritable, path,
                 in_quotes(path) + " is a block device (a disk or a partition); write to a file");
            error.type = FileType::kBlockDevice;
            return false;
        case Kind::kOther:
            fail(error, OutputProblem::kNotWritable, path,
                 in_quotes(path) + " is not a file that can be written");
            error.type = FileType::kOther;
            return false;
        case Kind::kDirect:
            return true;
        case Kind::kMissing:
        case Kind::kRegular:
            break;
    }
    if (names_a_folder(place.resolved)) {
        fail(error, OutputProblem::kNamesFolder, path,
             "the link " + in_quotes(path) + " names a folder; give the name of a file");
        return false;
    }
    // Writing an existing file in place needs only the file; replacing or making one needs
    // a folder that exists and can take a new name.
    if (place.kind == Kind::kRegular && sync == OutputSync::kPlain) return true;
    const std::string folder = parent_of(place.resolved);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        const int err = errno;
        fail(error, err == ENOENT ? OutputProblem::kFolderMissing : OutputProblem::kInFolder, path,
             "cannot write " + in_quotes(path) + ": " + place.folder() +
                 (err == ENOENT ? " does not exist"
                                : std::string(" cannot be read: ") + std::strerror(err)));
        if (err != ENOENT) error.system = std::strerror(err);
        error.folder = place.folder_path();
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        fail(error, OutputProblem::kFolderNotFolder, path,
             "cannot write " + in_quotes(path) + ": " + place.folder() + " is not a folder");
        error.folder = place.folder_path();
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        fail_system(error, OutputProblem::kInFolder, path,
                    "cannot write " + in_quotes(path) + " in " + place.folder(), errno);
        error.folder = place.folder_path();
        return false;
    }
    return true;
}

// The folder refused a new file (no permission, a read-only disk, no room for a name).
void fail_in_folder(OutputFailure& error, const Place& place, int err) {
    fail_system(error, OutputProblem::kInFolder, place.given,
                "cannot write " + in_quotes(place.given) + " in " + place.folder(), err);
    error.folder = place.folder_path();
}

// Runs the writer and closes the file; on a failed write the system's reason wins over the
// writer's own words, since "No space left on device" is what the user can act on.
bool finish_writing(std::FILE* file, const AtomicWriteFn& write, const Place& place,
                    OutputSync sync, OutputFailure& error) {
    errno = 0;
    std::string writerWords;
    bool ok = write(file, writerWords);
    if (!ok) {
        fail(error, OutputProblem::kWriter, place.given, writerWords);
        error.system = writerWords;
    }
    int writeErrno = errno;
    if (ok || std::ferror(file) != 0) {
        errno = 0;
        if (std::fflush(file) != 0 || std::ferror(file) != 0) {
            if (writeErrno == 0 || ok) writeErrno = errno;
            fail_system(error, OutputProblem::kSystem, place.given,
                        "cannot write " + in_quotes(place.given),
                        writeErrno != 0 ? writeErrno : EIO);
            ok = false;
        }
    }
    const bool regular = place.kind != Kind::kDirect;
    if (ok && regular && sync == OutputSync::kDurable && ::fsync(::fileno(file)) != 0) {
        fail_system(error, OutputProblem::kSystem, place.given,
                    "cannot write " + in_quotes(place.given) + " to the disk", errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        fail_system(error, OutputProblem::kSystem, place.given,
                    "cannot write " + in_quotes(place.given), errno);
        ok = false;
    }
    return ok;
}

std::FILE* open_stream(int fd, const Place& place, OutputFailure& error) {
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        fail_system(error, OutputProblem::kSystem, place.given,
                    "cannot write " + in_quotes(place.given), errno);
        ::close(fd);
    }
    return file;
}

// A device or a FIFO takes the bytes as they come; replacing it would destroy it.
bool write_directly(const Place& place, const AtomicWriteFn& write, OutputFailure& error) {
    const int truncate = S_ISREG(place.st.st_mode) ? O_TRUNC : 0;
    const int fd =
        ::open(place.resolved.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | truncate);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(place.st.st_mode))
            fail(error, OutputProblem::kFifoNoReader, place.given,
                 in_quotes(place.given) + " is a FIFO that no program reads from");
        else
            fail_system(error, OutputProblem::kSystem, place.given,
                        "cannot write " + in_quotes(place.given), errno);
        return false;
    }
    // Non-blocking only to not wait for a reader; the writing itself may wait for one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = open_stream(fd, place, error);
    return file != nullptr && finish_writing(file, write, place, OutputSync::kPlain, error);
}

// Written in place: for files whose loss on a failure costs nothing but writing them again.
bool write_in_place(const Place& place, const AtomicWriteFn& write, OutputFailure& error) {
    const int fd =
        ::open(place.resolved.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail_in_folder(error, place, errno);
        return false;
    }
    std::FILE* file = open_stream(fd, place, error);
    if (file == nullptr) return false;
    if (finish_writing(file, write, place, OutputSync::kPlain, error)) return true;
    if (place.kind == Kind::kMissing) ::unlink(place.resolved.c_str());
    return false;
}

// A short name beside the target that no other writer (thread or process) picks at the same
// time; short so that it fits wherever the target's own name fits.
int create_temporary(int folder, mode_t mode, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".orvelo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd =
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The replacement takes over the permission bits (and, where allowed, the owner) of the file
// it replaces. The set-user and set-group bits go only with the same owner.
bool keep_mode_of(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    const bool sameOwner = now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    const bool owned = sameOwner || ::fchown(fd, old.st_uid, old.st_gid) == 0;
    mode_t mode = old.st_mode & 07777;
    if (!owned) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    return ::fchmod(fd, mode) == 0;
}

bool replace_regular(const Place& place, const AtomicWriteFn& write, OutputFailure& error) {
    const std::string folderPath = parent_of(place.resolved);
    const std::string name = fs::path(place.resolved).filename().string();
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        fail_in_folder(error, place, errno);
        return false;
    }
    const bool existed = place.kind == Kind::kRegular;
    std::string tempName;
    // An existing file's content stays private until the file has its owner's mode.
    const int fd = create_temporary(folder, existed ? 0600 : 0666, tempName);
    if (fd < 0) {
        fail_in_folder(error, place, errno);
        ::close(folder);
        return false;
    }
    bool ok = true;
    if (existed && !keep_mode_of(fd, place.st)) {
        fail_system(error, OutputProblem::kSystem, place.given,
                    "cannot give the new " + in_quotes(place.given) + " the mode of the old",
                    errno);
        ::close(fd);
        ok = false;
    }
    std::FILE* file = ok ? open_stream(fd, place, error) : nullptr;
    ok = file != nullptr && finish_writing(file, write, place, OutputSync::kDurable, error);
    if (ok && ::renameat(folder, tempName.c_str(), folder, name.c_str()) != 0) {
        fail_system(error, OutputProblem::kSystem, place.given,
                    "cannot replace " + in_quotes(place.given), errno);
        ok = false;
    }
    if (ok) {
        ::fsync(folder);  // the new folder entry must reach the disk too
    } else {
        ::unlinkat(folder, tempName.c_str(), 0);
    }
    ::close(folder);
    return ok;
}

// The file's full name with the folder's links resolved, for files that may not exist yet.
std::string canonical_place(const std::string& path) {
    Place place;
    place.given = path;
    OutputFailure ignored;
    if (!follow_links(place, ignored)) place.resolved = path;
    const fs::path resolved(place.resolved);
    char folder[PATH_MAX];
    if (::realpath(parent_of(place.resolved).c_str(), folder) != nullptr)
        return (fs::path(folder) / resolved.filename()).string();
    std::error_code ec;
    return fs::absolute(resolved, ec).lexically_normal().string();
}

}  // namespace

bool replace_file_atomically(const std::string& path, const AtomicWriteFn& write,
                             OutputFailure& failure, OutputSync sync) {
    failure = {};
    Place place;
    if (!locate(path, sync, place, failure)) return false;
    if (place.kind == Kind::kDirect) return write_directly(place, write, failure);
    if (sync == OutputSync::kPlain) return write_in_place(place, write, failure);
    return replace_regular(place, write, failure);
}

bool replace_file_atomically(const std::string& path, const uint8_t* data, size_t size,
                             OutputFailure& failure) {
    return replace_file_atomically(
        path,
        [&](std::FILE* file, std::string& err) {
            if (size != 0 && std::fwrite(data, 1, size, file) != size) {
                err = describe("cannot write " + in_quotes(path), errno);
                return false;
            }
            return true;
        },
        failure);
}

bool check_output_path(const std::string& path, std::string& error) {
    Place place;
    OutputFailure failure;
    if (locate(path, OutputSync::kDurable, place, failure)) return true;
    error = failure.english;
    return false;
}

bool names_same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    const bool aExists = ::stat(a.c_str(), &sa) == 0;
    const bool bExists = ::stat(b.c_str(), &sb) == 0;
    if (aExists && bExists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (aExists != bExists) return false;
    return canonical_place(a) == canonical_place(b);
}

bool sync_folder_contents(const std::string& folder, std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        error = describe("cannot write the files in " + in_quotes(folder) + " to the disk", errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace orvelo
