/*
 * Checks a firmware path by its extension and by its length in UTF-16 bytes.
 */
#include "app/firmware_choice.h"

#include <algorithm>
#include <cctype>

#include "app/corvelo_hub.h"
#include "app/utf16.h"

namespace orvelo {

bool is_firmware_file_name(const std::string& path) {
    // A dot before the last separator belongs to a folder: in "a.b/file" the dot is at 1 and the
    // slash at 3, so the name has no extension.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext == "LIN" || ext == "IMG";
}

bool firmware_path_fits(const std::string& path) {
    return utf8_to_utf16le(path).size() <= kMaxFirmwarePathChars * 2;
}

}  // namespace orvelo
