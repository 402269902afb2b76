// The English-only forms of the atomic replacement, the same on every system: the CLI and the
// tests want one sentence, the window words the failure itself.
#include "platform/file/atomic_file.h"

namespace orvelo {

bool replace_file_atomically(const std::string& path, const AtomicWriteFn& write,
                             std::string& error, OutputSync sync) {
    OutputFailure failure;
    if (replace_file_atomically(path, write, failure, sync)) return true;
    error = failure.english;
    return false;
}

bool replace_file_atomically(const std::string& path, const uint8_t* data, size_t size,
                             std::string& error) {
    OutputFailure failure;
    if (replace_file_atomically(path, data, size, failure)) return true;
    error = failure.english;
    return false;
}

}  // namespace orvelo
