// Replaces a file as a whole or not at all: the new content is written beside the file under a
// temporary name, flushed to the disk and renamed over it, so a failure at any step (a full
// disk, an encoder error, a crash) leaves the earlier file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace orvelo {

// Writes the content into the open temporary file; false (with `error` in words) gives up.
using AtomicWriteFn = std::function<bool(std::FILE* file, std::string& error)>;

// True when `path` now holds what `write` produced; otherwise `error` says why in words and
// `path` is untouched.
bool replace_file_atomically(const std::string& path, const AtomicWriteFn& write,
                             std::string& error);

bool replace_file_atomically(const std::string& path, const uint8_t* data, size_t size,
                             std::string& error);

}  // namespace orvelo
