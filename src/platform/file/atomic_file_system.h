// The steps of atomic_file.h that each system takes its own way, behind the portable core in
// atomic_file_common.cpp: finding what a name leads to, looking at a folder, opening, making
// the temporary file and putting it in place. Only the core and the systems' halves include
// this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file/output_failure.h"

namespace orvelo::atomic_file {

enum class PlaceKind { kMissing, kRegular, kDirect, kFolder, kSocket, kBlockDevice, kOther };

// Where an output named `given` goes: the file at the end of its links, and what that is now.
struct Place {
    std::string given;
    std::string resolved;  // `given` with its links followed; `given` where there are none
    PlaceKind kind = PlaceKind::kMissing;
    // The file found, as the system described it (POSIX: its mode and owner, which the
    // replacement takes over); unused where the system carries them over itself.
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};

enum class FolderState { kUsable, kMissing, kNotFolder, kUnreadable, kNotWritable };

// The temporary file beside the target, while it exists.
struct Temporary {
    std::string path;
    intptr_t folder = -1;  // an open handle of its folder, where the system uses one
};

// What tells two existing files apart, on any system.
struct FileIdentity {
    bool exists = false;
    bool known = false;  // exists, and the system gave its identity
    uint64_t volume = 0;
    uint64_t index = 0;
};

// The core's helpers for the systems' halves.
void fail(OutputFailure& failure, OutputProblem problem, const Place& place,
          std::string system = {});
// The folder refused a new file (no permission, a read-only disk, no room for a name).
void fail_in_folder(OutputFailure& failure, const Place& place, std::string system);
// ".orvelo-<process>-<n>": short, so that it fits wherever the target's own name fits, and
// never the same twice in one process.
std::string temporary_name(unsigned long process);

// The systems' halves.
// Follows the links of `place.given` and says what is there; false with `failure` when the
// system cannot tell.
bool find_place(Place& place, OutputFailure& failure);
// Whether a new file can be made in `folder`; `system` holds the system's words for
// kUnreadable and kNotWritable.
FolderState check_folder(const std::string& folder, std::string& system);
// A device, a FIFO or a file that cannot be replaced by name: written where it is.
std::FILE* open_direct(const Place& place, OutputFailure& failure);
// A file whose loss on a failure costs nothing but writing it again: written in place.
std::FILE* open_in_place(const Place& place, OutputFailure& failure);
// The temporary file beside the target, open for writing (with the earlier file's mode where
// the system does not carry it over); null with `failure`, and nothing left, when it fails.
std::FILE* create_temporary(const Place& place, Temporary& temp, OutputFailure& failure);
// Flushes a written file to the disk; false with the system's words.
bool flush_to_disk(std::FILE* file, std::string& system);
// Gives the temporary file the target's name.
bool put_in_place(const Place& place, const Temporary& temp, OutputFailure& failure);
// After the replacement (`ok`) or its failure: the folder's new entry flushed, or the
// temporary file removed unless it holds the only copy of the content (`failure.keptIn`).
void end_temporary(const Place& place, Temporary& temp, bool ok, OutputFailure& failure);
void remove_file(const std::string& path);
FileIdentity file_identity(const std::string& path);
// The full name of a file that may not exist yet, in a form two names can be compared in.
std::string comparable_name(const std::string& path);

}  // namespace orvelo::atomic_file
