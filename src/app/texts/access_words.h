// The device-access fix (platform/hid/device_access.h) in words, in either language: the
// window's offer in the language of its texts, orvelo-cli's line in English.
#pragma once

#include <string>

#include "app/texts/text_table.h"
#include "platform/hid/device_access.h"

namespace orvelo {

// The title of the window's offer.
std::string access_fix_title(Language language);

// The window's offer to a device at `path` that refused this user for `reason` (the system's
// words): what to do, with root's commands one per line.
std::string access_fix_words(const DeviceAccessFix& fix, const std::string& path,
                             const std::string& reason, Language language);

// The same on one line, for a terminal: "fix: …" with the commands joined by " && ".
std::string access_fix_line(const DeviceAccessFix& fix, Language language);

}  // namespace orvelo
