// The careful replacement of atomic_file.h, the same on every system: the checks of a name, the
// order of the steps and what each failure is reported as. The steps themselves are the
// systems' (atomic_file_system.h).
#include "platform/file/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file/atomic_file_system.h"
#include "platform/file/file.h"

namespace orvelo {

namespace atomic_file {

namespace fs = std::filesystem;

// Sets only these three fields: callers fill in `type` and the folder afterwards, and a second
// call replaces the problem and words of the first.
void fail(OutputFailure& failure, OutputProblem problem, const Place& place, std::string system) {
    failure.problem = problem;
    failure.file = place.given;
    failure.system = std::move(system);
}

namespace {

// A bare name such as "out.bin" has no parent, so "." stands in and check_folder still gets a
// folder to look at.
std::string parent_of(const std::string& path) {
    const fs::path parent = path_from_utf8(path).parent_path();
    return parent.empty() ? std::string(".") : path_to_utf8(parent);
}

// The current folder's full name; empty when the system cannot give it.
std::string current_folder() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? std::string() : path_to_utf8(here);
}

// The folder a failure names: the one the caller wrote, the current one for a bare name, or
// the one a link leads to.
void name_folder(const Place& place, OutputFailure& failure) {
    const fs::path written = path_from_utf8(place.given).parent_path();
    // The two differ once a link has been followed; the folder the caller wrote would then be the
    // wrong one to name.
    if (place.resolved != place.given) {
        failure.folderNaming = FolderNaming::kLinkTarget;
        const fs::path target = path_from_utf8(place.resolved).parent_path();
        // A link to a bare name in the current folder resolves to a path without a folder part.
        failure.folder = target.empty() ? current_folder() : path_to_utf8(target);
    } else if (!written.empty()) {
        failure.folderNaming = FolderNaming::kAsWritten;
        failure.folder = path_to_utf8(written);
    } else {
        failure.folderNaming = FolderNaming::kCurrent;
        failure.folder = current_folder();
    }
}

// "dir/", "." and ".." name folders, whatever is on the disk (and "dir\" on Windows).
bool names_a_folder(const std::string& path) {
    if (path.empty() || path.back() == '/') return true;
    if (fs::path::preferred_separator == '\\' && path.back() == '\\') return true;
    const fs::path name = path_from_utf8(path).filename();
    return name == "." || name == "..";
}

// True means refused, with `failure` filled in. `type` is set after fail(), which does not touch
// it.
bool refuse_kind(const Place& place, OutputFailure& failure) {
    switch (place.kind) {
        case PlaceKind::kFolder:
            fail(failure, OutputProblem::kIsFolder, place);
            return true;
        case PlaceKind::kSocket:
            fail(failure, OutputProblem::kNotWritable, place);
            failure.type = NodeKind::kSocket;
            return true;
        case PlaceKind::kBlockDevice:
            fail(failure, OutputProblem::kNotWritable, place);
            failure.type = NodeKind::kBlockDevice;
            return true;
        case PlaceKind::kOther:
            fail(failure, OutputProblem::kNotWritable, place);
            failure.type = NodeKind::kOther;
            return true;
        case PlaceKind::kMissing:
        case PlaceKind::kRegular:
        case PlaceKind::kDirect:
            break;
    }
    return false;
}

// A new file (or the replacement of one) needs a folder that exists and can take a new name.
bool folder_takes_file(const Place& place, OutputFailure& failure) {
    std::string system;
    switch (check_folder(parent_of(place.resolved), system)) {
        case FolderState::kUsable:
            return true;
        case FolderState::kMissing:
            fail(failure, OutputProblem::kFolderMissing, place);
            break;
        case FolderState::kNotFolder:
            fail(failure, OutputProblem::kFolderNotFolder, place);
            break;
        case FolderState::kUnreadable:
            fail(failure, OutputProblem::kFolderUnreadable, place, system);
            break;
        case FolderState::kNotWritable:
            fail(failure, OutputProblem::kInFolder, place, system);
            break;
    }
    name_folder(place, failure);
    return false;
}

// Runs the checks from cheap to costly: the name alone, then what is on the disk, then the folder.
// On true, `place` is ready for one of the three ways of writing.
bool locate(const std::string& path, OutputSync sync, Place& place, OutputFailure& failure) {
    place.given = path;
    place.resolved = path;
    if (path.empty()) {
        fail(failure, OutputProblem::kNoName, place);
        return false;
    }
    if (names_a_folder(path)) {
        fail(failure, OutputProblem::kNameIsFolder, place);
        return false;
    }
    // find_place fills in `kind` and `resolved`, so it has to run before refuse_kind and the tests
    // below.
    if (!find_place(place, failure) || refuse_kind(place, failure)) return false;
    if (place.kind == PlaceKind::kDirect) return true;
    // The name given may look like a file while its link's text is "newdir/"; with nothing there
    // yet the kind is kMissing, and only this test catches it.
    if (names_a_folder(place.resolved)) {
        fail(failure, OutputProblem::kLinkIsFolder, place);
        return false;
    }
    // Writing an existing file in place needs only the file.
    if (place.kind == PlaceKind::kRegular && sync == OutputSync::kPlain) return true;
    return folder_takes_file(place, failure);
}

// Runs the writer and closes the file; on a failed write the system's reason wins over the
// writer's own words, since "No space left on device" is what the user can act on.
bool finish_writing(std::FILE* file, const AtomicWriteFn& write, const Place& place, bool durable,
                    OutputFailure& failure) {
    // Cleared so that a value seen after the writer was set during its run and is not left over
    // from earlier work.
    errno = 0;
    std::string writerWords;
    bool ok = write(file, writerWords);
    if (!ok) fail(failure, OutputProblem::kWriter, place, writerWords);
    // Saved here because errno is cleared again before the flush.
    int writeErrno = errno;
    // A writer that gave up while the stream has no error keeps its own words, and its unfinished
    // output is not flushed here.
    if (ok || std::ferror(file) != 0) {
        errno = 0;
        if (std::fflush(file) != 0 || std::ferror(file) != 0) {
            // The writer's errno counts only if the writer failed and left one; otherwise the
            // flush's is used, and EIO when neither is set. Example: fwrite meets a full disk and
            // the writer returns false, so writeErrno is ENOSPC and kSystem with that reason
            // replaces kWriter.
            if (writeErrno == 0 || ok) writeErrno = errno;
            fail(failure, OutputProblem::kSystem, place,
                 std::strerror(writeErrno != 0 ? writeErrno : EIO));
            ok = false;
        }
    }
    std::string system;
    // Comes after fflush, since flushing to the disk does not cover bytes still in the stdio
    // buffer, and before fclose, since it needs the open file.
    if (ok && durable && !flush_to_disk(file, system)) {
        fail(failure, OutputProblem::kNotOnDisk, place, system);
        ok = false;
    }
    // The file is closed on success and failure alike, but a close error is reported only when
    // nothing failed earlier, so the first reason stands.
    if (std::fclose(file) != 0 && ok) {
        fail(failure, OutputProblem::kSystem, place, std::strerror(errno));
        ok = false;
    }
    return ok;
}

// Not durable: fsync refuses a FIFO, which would turn a complete write into a failure.
bool write_directly(const Place& place, const AtomicWriteFn& write, OutputFailure& failure) {
    std::FILE* file = open_direct(place, failure);
    return file != nullptr && finish_writing(file, write, place, false, failure);
}

bool write_in_place(const Place& place, const AtomicWriteFn& write, OutputFailure& failure) {
    std::FILE* file = open_in_place(place, failure);
    if (file == nullptr) return false;
    if (finish_writing(file, write, place, false, failure)) return true;
    // Only a file that was not there before is removed. One that existed stays, with whatever the
    // failed write left in it.
    if (place.kind == PlaceKind::kMissing) remove_file(place.resolved);
    return false;
}

// finish_writing closes the file whatever its result, so the rename works on a closed file and is
// skipped after a failed write. end_temporary then runs for both outcomes and is told which it
// was; when create_temporary fails there is nothing to end.
bool replace_regular(const Place& place, const AtomicWriteFn& write, OutputFailure& failure) {
    Temporary temp;
    std::FILE* file = create_temporary(place, temp, failure);
    if (file == nullptr) return false;
    const bool ok =
        finish_writing(file, write, place, true, failure) && put_in_place(place, temp, failure);
    end_temporary(place, temp, ok, failure);
    return ok;
}

}  // namespace

// The folder is named here because this failure is about the folder; fail() alone would leave that
// field unset.
void fail_in_folder(OutputFailure& failure, const Place& place, std::string system) {
    fail(failure, OutputProblem::kInFolder, place, std::move(system));
    name_folder(place, failure);
}

std::string temporary_name(unsigned long process) {
    // One counter shared by all threads, so two writers at once get different names: process 4711
    // makes ".orvelo-4711-0", then ".orvelo-4711-1".
    static std::atomic<unsigned> counter{0};
    return ".orvelo-" + std::to_string(process) + "-" + std::to_string(counter++);
}

}  // namespace atomic_file

using namespace atomic_file;

// Clears `failure` first, so one value can serve several calls. kDirect is tested before `sync`,
// because a device or FIFO is written directly under either setting.
bool replace_file_atomically(const std::string& path, const AtomicWriteFn& write,
                             OutputFailure& failure, OutputSync sync) {
    failure = {};
    Place place;
    if (!locate(path, sync, place, failure)) return false;
    if (place.kind == PlaceKind::kDirect) return write_directly(place, write, failure);
    if (sync == OutputSync::kPlain) return write_in_place(place, write, failure);
    return replace_regular(place, write, failure);
}

bool replace_file_atomically(const std::string& path, const uint8_t* data, size_t size,
                             OutputFailure& failure) {
    // Capturing by reference is fine here, as the writer runs before this call returns.
    return replace_file_atomically(
        path,
        [&](std::FILE* file, std::string& error) {
            // With size 0 `data` is not read and may be null; the result is an empty file.
            if (size != 0 && std::fwrite(data, 1, size, file) != size) {
                error = last_error_text();
                return false;
            }
            return true;
        },
        failure);
}

// Checks as for kDurable, so the folder must take a new file even when the target already exists.
bool check_output_path(const std::string& path, OutputFailure& failure) {
    failure = {};
    Place place;
    return locate(path, OutputSync::kDurable, place, failure);
}

bool names_same_file(const std::string& a, const std::string& b) {
    const FileIdentity ia = file_identity(a);
    const FileIdentity ib = file_identity(b);
    // Compares identities instead of names, so two hard links to one file count as the same. An
    // identity the system could not give makes the answer false.
    if (ia.exists && ib.exists)
        return ia.known && ib.known && ia.volume == ib.volume && ia.index == ib.index;
    if (ia.exists != ib.exists) return false;
    // Neither exists yet, so only the names are left to compare: "out.bin" and "./out.bin" come
    // out equal.
    return comparable_name(a) == comparable_name(b);
}

}  // namespace orvelo
