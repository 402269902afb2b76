// The one-shot commands: each goes to the hub as the record the window's button sends.
#include <cstdio>
#include <ctime>

#include "cli/commands.h"
#include "cli/link_session.h"
#include "platform/notify.h"
#include "transfer/device_commands.h"

namespace orvelo::cli {

namespace {

// Opens the link, hands the record to the hub and closes the link again, so that the frame
// has left before the program ends.
int send_one_shot(const GlobalOptions& options, uint32_t code, const void* payload, uint16_t length,
                  uint8_t displayValue = 0) {
    LinkSession session;
    if (int rc = session.Open(options); rc != kExitOk) return rc;
    // The toggle flips before it is sent, so start from the opposite of the wanted value.
    if (code == CMY_MESSAGE_105) session.hub().m_displayToggle = displayValue == 1 ? 0 : 1;
    session.Notify(code, payload, length);
    return kExitOk;
}

int no_arguments(const Args& args, const char* command) {
    if (args.empty()) return kExitOk;
    return usage_error(std::string(command) + " takes no arguments");
}

}  // namespace

int cmd_sync_time(const GlobalOptions& options, const Args& args) {
    if (int rc = no_arguments(args, "sync-time"); rc != kExitOk) return rc;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (int rc = send_one_shot(options, CMY_MESSAGE_103, nullptr, 0); rc != kExitOk) return rc;
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::printf("clock set to %s\n", when);
    return kExitOk;
}

int cmd_display(const GlobalOptions& options, const Args& args) {
    unsigned long value = 0;
    if (args.size() != 1 || !parse_number(args[0], 1, value))
        return usage_error("display takes 0 or 1");
    if (int rc = send_one_shot(options, CMY_MESSAGE_105, nullptr, 0, static_cast<uint8_t>(value));
        rc != kExitOk)
        return rc;
    std::printf("display set to %lu\n", value);
    return kExitOk;
}

int cmd_icons(const GlobalOptions& options, const Args& args) {
    unsigned long mask = 0;
    if (args.size() != 1 || !parse_number(args[0], 0xFFFF, mask))
        return usage_error("icons takes a mask from 0 to 0xFFFF (decimal or 0x-hex)");
    const uint8_t payload[2] = {static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8)};
    if (int rc = send_one_shot(options, CMY_MESSAGE_100, payload, 2); rc != kExitOk) return rc;
    std::printf("icon mask 0x%04lX sent\n", mask);
    return kExitOk;
}

int cmd_battery(const GlobalOptions& options, const Args& args) {
    unsigned long value = 0;
    if (args.size() != 1)
        return usage_error("battery takes a value from 0 to 255, 'normal' or 'charging'");
    if (args[0] == "normal") {
        value = kBatteryNormal;
    } else if (args[0] == "charging") {
        value = kBatteryCharging;
    } else if (!parse_number(args[0], 0xFF, value)) {
        return usage_error("battery takes a value from 0 to 255, 'normal' or 'charging'");
    }
    const uint8_t payload[2] = {static_cast<uint8_t>(value), 0};
    if (int rc = send_one_shot(options, CMY_MESSAGE_101, payload, 2); rc != kExitOk) return rc;
    std::printf("battery state 0x%02lX sent\n", value);
    return kExitOk;
}

int cmd_format(const GlobalOptions& options, const Args& args) {
    if (int rc = no_arguments(args, "format"); rc != kExitOk) return rc;
    if (int rc = send_one_shot(options, CMY_MESSAGE_102, nullptr, 0); rc != kExitOk) return rc;
    std::printf("format sent: the device clears its picture storage\n");
    return kExitOk;
}

}  // namespace orvelo::cli
