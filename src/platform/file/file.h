// Files, the clock and the terminal, by UTF-8 names on every system: the rest of the program
// reads and writes files only through here (wide-character calls on Windows, where the byte
// calls would take a name in the ANSI code page and lose every other character).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file/node_kind.h"

namespace orvelo {

// fopen by a UTF-8 name; `mode` as fopen's ("rb", "wb"). Null on failure, with the reason in
// words in `error` when it is given.
std::FILE* open_file(const std::string& path, const char* mode, std::string* error = nullptr);

enum class ReadWholeResult { kRead, kOpenFailed, kTooLarge, kReadFailed };

struct WholeFile {
    ReadWholeResult result = ReadWholeResult::kOpenFailed;
    std::vector<uint8_t> bytes;  // the content when read
    uint64_t size = 0;           // the file's size when it could be opened
    std::string error;           // the system's reason in words for kOpenFailed and kReadFailed
};

// Reads a whole file of at most `maxSize` bytes; a larger one is not read at all, so nothing is
// allocated by a size that was not checked first.
WholeFile read_whole_file(const std::string& path, uint64_t maxSize);

// kMissing: nothing of that name; kUnknown: the system could not tell (`error` says why).
enum class FileKind { kMissing, kRegular, kFolder, kOther, kUnknown };

struct FileStatus {
    FileKind kind = FileKind::kMissing;
    uint64_t size = 0;  // of a regular file
    std::string error;  // why there is no such file, or why the status could not be had
};

// What `path` names, links followed.
FileStatus file_status(const std::string& path);

struct OpenedFile {
    std::FILE* file = nullptr;  // open for reading at the start; the caller closes it
    uint64_t size = 0;
    bool notRegular = false;  // it exists but is no file of data: `node` says what it is
    NodeKind node = NodeKind::kOther;
    std::string error;  // the system's reason in words when it could not be opened
    // The stdio buffer (setvbuf) for a reader that goes through the file in small steps: few
    // system calls for the memory it takes.
    size_t readBuffer = 64 * 1024;
};

// Opens an existing regular file for reading. Anything else (a folder, a FIFO, a device) is
// refused without being opened: opening a FIFO waits for a writer, and opening some devices
// does something.
OpenedFile open_regular_file(const std::string& path);

// True when `path` names this process's standard output itself (/dev/stdout, or the file that
// standard output was sent to).
bool names_standard_output(const std::string& path);

// False, with the system's reason in words, when no new file can be made in `folder`.
bool can_write_in_folder(const std::string& folder, std::string& error);

// Converts a UTF-8 name into a path and back without passing through the ANSI code page.
std::filesystem::path path_from_utf8(const std::string& utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// The current folder; "." when it cannot be had.
std::string current_directory();
// `path` made absolute against the current folder, as the system reads it (on Windows with a
// drive's own current folder for "C:name" and the current drive for "\name"), without
// following links; the name as given when the current folder cannot be had.
std::string absolute_path(const std::string& path);
// The full name of an existing file or folder with links resolved; the name as given when it
// cannot be resolved.
std::string canonical_name(const std::string& path);

// The local time of `when`; false when the system cannot give it.
bool local_time(std::time_t when, std::tm& out);

// True when standard output goes to a terminal (or a Windows console).
bool stdout_is_terminal();

// The system's description of the last failed C library call (errno), in words.
std::string last_error_text();

}  // namespace orvelo
