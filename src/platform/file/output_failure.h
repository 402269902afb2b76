// Why an output file could not be written, as a value worded only when shown (by
// output_failure_words in picture/picture_refusal.h): the kind of problem, the names involved
// and the system's own words.
#pragma once

#include <cstdint>
#include <string>

namespace orvelo {

// What a path turned out to be when a regular file was wanted (or a file to write was not).
enum class FileType : uint8_t { kFolder, kFifo, kCharDevice, kBlockDevice, kSocket, kOther };

// Why an output file such as "jpg.bin" could not be written.
enum class OutputProblem : uint8_t {
    kNone,
    kNoName,           // no file name at all
    kNamesFolder,      // the name (or where its link points) is a folder
    kNotWritable,      // a socket, a block device or another kind of file (`type`)
    kFifoNoReader,     // a FIFO that no program reads from
    kFolderMissing,    // the folder it goes into does not exist
    kFolderNotFolder,  // what should be its folder is not one
    kInFolder,         // the folder refused the new file (`system`)
    kSystem,           // the system refused writing it (`system`)
    kWriter,           // the content's own writer failed (`system` holds its words)
};

struct OutputFailure {
    OutputProblem problem = OutputProblem::kNone;
    std::string file;    // as the caller named it
    std::string folder;  // the folder's path, where it matters
    std::string system;  // the system's (or the writer's) own words
    FileType type = FileType::kOther;
    std::string english;  // the full sentence in English, as the writer made it
};

}  // namespace orvelo
