/*
 * Strings a fix's commands together in order, adding the separator only once some text stands
 * before it.
 */
#include "platform/hid/device_access.h"

namespace orvelo {

std::string join_commands(const DeviceAccessFix& fix, const char* separator) {
    std::string joined;
    for (const std::string& command : fix.commands) {
        if (!joined.empty()) joined += separator;
        joined += command;
    }
    return joined;
}

}  // namespace orvelo
