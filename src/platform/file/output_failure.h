// Why an output file could not be written, as a value worded only when shown (by
// output_failure_words in app/texts/output_words.h): the kind of problem, the names involved,
// the system's own words and whatever else a sentence about it needs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file/node_kind.h"

namespace orvelo {

// Why an output file such as "jpg.bin" could not be written.
enum class OutputProblem : uint8_t {
    kNone,
    kNoName,            // no file name at all
    kNameIsFolder,      // the name itself names a folder ("dir/", ".", "..")
    kIsFolder,          // the name is that of a folder on the disk
    kLinkIsFolder,      // the name is a link whose target names a folder
    kNotWritable,       // a socket, a block device or another kind of file (`type`)
    kFifoNoReader,      // a FIFO that no program reads from
    kFolderMissing,     // the folder it goes into does not exist
    kFolderNotFolder,   // what should be its folder is not one
    kFolderUnreadable,  // the folder it goes into cannot be looked at (`system`)
    kInFolder,          // the folder refused the new file (`system`)
    kSystem,            // the system refused writing it (`system`)
    kLinkNotFollowed,   // the link it is could not be followed (`system`)
    kNotOnDisk,         // the content could not be flushed to the disk (`system`)
    kModeNotKept,       // the replacement could not take the earlier file's mode (`system`)
    kNotReplaced,       // the replacement could not take the earlier file's name (`system`)
    kWriter,            // the content's own writer failed (`system` holds its words)
    kFolderNotSynced,   // the files written into `folder` could not be flushed (`system`)
};

// How a message names the folder a file goes into.
enum class FolderNaming : uint8_t {
    kAsWritten,   // the folder part of the name the caller gave
    kCurrent,     // a bare name: the current folder (`folder` empty when it cannot be had)
    kLinkTarget,  // the folder where the link the caller named points
};

struct OutputFailure {
    OutputProblem problem = OutputProblem::kNone;
    std::string file;    // as the caller named it
    std::string folder;  // the folder's path, where it matters
    FolderNaming folderNaming = FolderNaming::kAsWritten;
    std::string system;  // the system's (or the writer's) own words
    NodeKind type = NodeKind::kOther;
    // Set when the earlier file is gone and the new content could not take its name: the
    // temporary file that now holds the only copy.
    std::string keptIn;
};

}  // namespace orvelo
