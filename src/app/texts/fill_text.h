// Puts words into a text where it says %s. The words come from outside (a file's name, the
// system's reason), so they are copied as they are, never read as a format.
#pragma once

#include <string>
#include <string_view>

namespace orvelo {

inline std::string fill_text(std::string_view pattern, const std::string& words) {
    const size_t at = pattern.find("%s");
    if (at == std::string_view::npos) return std::string(pattern);
    std::string out(pattern.substr(0, at));
    out += words;
    out += pattern.substr(at + 2);
    return out;
}

}  // namespace orvelo
