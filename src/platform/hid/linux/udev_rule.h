// The Linux half of the device-access fix: orvelo's udev rule, which the package installs and a
// source install puts in place, and where udev looks for it.
#pragma once

#include <string>
#include <vector>

#include "platform/hid/device_access.h"

namespace orvelo {

inline constexpr const char* kUdevRuleName = "70-orvelo.rules";

// The folders udev reads rules from, the administrator's first.
std::vector<std::string> udev_rule_folders();

// Root's commands: install the rule when no folder holds it, otherwise only apply it to the
// device that is already plugged in.
DeviceAccessFix udev_fix(const std::vector<std::string>& folders);

}  // namespace orvelo
