/*
 * Formats printf-style text into a string of exactly the needed length and hands it to
 * write_text().
 */
#include "platform/console.h"

namespace orvelo {

bool vprint_text(std::FILE* stream, const char* format, va_list args) {
    va_list again;
    // The measuring pass uses up `args`, so the second pass needs a copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    bool written = false;
    if (length >= 0) {
        // The extra byte takes vsnprintf's closing NUL, removed before writing: "abc" needs 4
        // bytes and sends 3.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        written = write_text(stream, text);
    }
    va_end(again);
    return written;
}

bool print_text(std::FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool written = vprint_text(stream, format, args);
    va_end(args);
    return written;
}

}  // namespace orvelo
