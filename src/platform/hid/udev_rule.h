// What lets the user at this computer's screen open the device without root on Linux: orvelo's
// udev rule, which the package installs and a source install puts in place.
#pragma once

#include <string>
#include <vector>

namespace orvelo {

inline constexpr const char* kUdevRuleName = "70-orvelo.rules";

// The folders udev reads rules from, the administrator's first.
std::vector<std::string> udev_rule_folders();

// What root has to do so that the device opens: install the rule when no folder holds it,
// otherwise only apply it to the device that is already plugged in.
struct UdevFix {
    std::string installedRule;          // where the rule is, or empty when it is not installed
    std::vector<std::string> commands;  // root's commands, in order
};

UdevFix udev_fix(const std::vector<std::string>& folders = udev_rule_folders());

// The commands joined by `separator` (" && " for one line, "\n" for one per line).
std::string join_commands(const UdevFix& fix, const char* separator);

}  // namespace orvelo
