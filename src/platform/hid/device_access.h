// What a user can do about a device of ours that is plugged in but may not be opened by them
// (no permission). On Linux the fix is orvelo's udev rule, which lets in the user logged in at
// this computer's screen: root installs it, or only applies it when it is installed already.
// Windows opens HID devices for every user: there is nothing to offer there. Each system's
// half is hid/<os>/device_access_<os>.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvelo {

struct DeviceAccessFix {
    std::string installedRule;          // where the rule is; empty when it must be installed
    std::vector<std::string> commands;  // root's commands, in order
};

// The fix as things stand on this computer; nullopt where the system has none.
std::optional<DeviceAccessFix> device_access_fix();

// The commands joined by `separator` (" && " for one line, "\n" for one per line).
std::string join_commands(const DeviceAccessFix& fix, const char* separator);

}  // namespace orvelo
