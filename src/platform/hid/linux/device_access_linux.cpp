/*
 * Works out which commands root must run for the device to open. The folders are searched in order
 * and the first one holding the rule wins; the copy command is added only when none does.
 */
#include <filesystem>
#include <system_error>

#include "platform/hid/device_access.h"
#include "platform/hid/linux/udev_rule.h"

namespace orvelo {

std::vector<std::string> udev_rule_folders() {
    return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
            "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

DeviceAccessFix udev_fix(const std::vector<std::string>& folders) {
    DeviceAccessFix fix;
    for (const std::string& folder : folders) {
        const std::string rule = folder + "/" + kUdevRuleName;
        std::error_code ec;
        // With the error code, a folder that cannot be examined counts as not holding the rule
        // instead of throwing.
        if (std::filesystem::is_regular_file(rule, ec)) {
            fix.installedRule = rule;
            break;
        }
    }
    // Without the rule in place the copy in orvelo's source folder is the one at hand.
    if (fix.installedRule.empty())
        fix.commands.push_back(std::string("cp packaging/") + kUdevRuleName +
                               " /etc/udev/rules.d/");
    // The reload comes first so that the trigger's events are handled under the new rules.
    fix.commands.push_back("udevadm control --reload");
    fix.commands.push_back("udevadm trigger --subsystem-match=hidraw");
    return fix;
}

std::optional<DeviceAccessFix> device_access_fix() {
    return udev_fix(udev_rule_folders());
}

}  // namespace orvelo
