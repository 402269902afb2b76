// Writes an output file the way a careful Unix tool does, so that writing never destroys what
// it must not:
//
// - A regular file is replaced as a whole or not at all: the new content is written beside it
//   under a short temporary name, flushed to the disk and renamed over it, so a failure at any
//   step (a full disk, an encoder error, a crash) leaves the earlier file as it was. The
//   replacement keeps the earlier file's permission bits (and, for root, its owner).
// - A symbolic link is followed: the file it names is replaced and the link stays. A link
//   that the system follows to no path of its own (/dev/stdout, a descriptor of this process)
//   is written into instead.
// - A character device or a FIFO is written directly and is never replaced; a FIFO that no
//   program reads from is refused instead of waiting for a reader. A folder, a socket or a
//   block device is refused.
//
// On Windows the same rules hold with its own means: the temporary file is flushed with
// FlushFileBuffers and put in place with ReplaceFileW, which keeps the earlier file's
// attributes and access list (MoveFileExW, written through, for a new file); a device (NUL,
// CON, a COM port) is written directly and a folder is refused. A read-only file is refused
// there, as Windows refuses to replace it.
//
// A failure is reported as a value (output_failure.h) that names the file and the folder as
// the caller gave them, never the temporary name; the words are the caller's to choose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/file/output_failure.h"

namespace orvelo {

// Writes the content into the open file; false gives up, with the writer's own words in
// `error` (OutputProblem::kWriter) unless the system's reason for a failed write wins.
using AtomicWriteFn = std::function<bool(std::FILE* file, std::string& error)>;

enum class OutputSync {
    // Written under a temporary name, flushed to the disk and renamed into place.
    kDurable,
    // Written in place without flushing: for many small files of which a failure may leave
    // some behind (preview frames); sync_folder_contents() once after the last of them.
    kPlain,
};

// True when `path` now holds what `write` produced; otherwise `failure` says why and a regular
// file at `path` is untouched (kDurable).
bool replace_file_atomically(const std::string& path, const AtomicWriteFn& write,
                             OutputFailure& failure, OutputSync sync = OutputSync::kDurable);
bool replace_file_atomically(const std::string& path, const uint8_t* data, size_t size,
                             OutputFailure& failure);

// The checks of replace_file_atomically that need no writing: false, with `failure`, when
// writing `path` is certain to fail (no file name, a folder, a socket, a block device, a
// missing or read-only folder). A caller with several outputs checks them all before it
// writes the first.
bool check_output_path(const std::string& path, OutputFailure& failure);

// True when `a` and `b` name the same file once links are followed: the same existing file,
// or the same name in the same folder for a file still to be made.
bool names_same_file(const std::string& a, const std::string& b);

// Flushes the files written with OutputSync::kPlain in `folder` to the disk; false with
// `failure` (OutputProblem::kFolderNotSynced) when the system reports a failure.
bool sync_folder_contents(const std::string& folder, OutputFailure& failure);

}  // namespace orvelo
