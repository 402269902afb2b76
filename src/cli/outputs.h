// The files a command writes for the user: "-" (or a name of standard output itself, such as
// /dev/stdout) is standard output, every other name goes through the careful replace of
// platform/file/atomic_file.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file/atomic_file.h"

namespace orvelo::cli {

inline constexpr const char* kStandardOutputName = "-";

struct OutputName {
    std::string option;  // as the user typed it: "-o", "--preview", "--dump"
    std::string name;    // empty: not asked for
};

// The checks made before anything is written, each printing its reason. First the names,
// giving kExitUsage for an output that names a folder ("x.bin/"), is the picture itself, is the
// same file as another output, or is standard output on a terminal.
int check_output_names(const std::string& picture, const std::vector<OutputName>& outputs);
// Then the places, giving kExitFailed for an output that is certain to fail (a missing or
// read-only folder, a folder, a socket).
int check_output_places(const std::vector<OutputName>& outputs);

// Writes one output: standard output for "-", else through replace_file_atomically.
bool write_output(const std::string& name, const AtomicWriteFn& write, std::string& error,
                  OutputSync sync = OutputSync::kDurable);

// Writes a file through replace_file_atomically, with its failure in English in `error`.
bool write_file(const std::string& path, const AtomicWriteFn& write, std::string& error,
                OutputSync sync = OutputSync::kDurable);

// Where a command's report lines go: standard output, or standard error when one of the
// outputs is standard output.
std::FILE* report_stream(const std::vector<OutputName>& outputs);

// The name as the messages show it.
std::string output_words(const std::string& name);

}  // namespace orvelo::cli
