// The one-shot commands: each goes to the hub as the record the window's button sends.
#include <cstdio>
#include <ctime>

#include "app/device_command_table.h"
#include "cli/commands.h"
#include "cli/link_session.h"
#include "platform/console.h"
#include "platform/file/file.h"
#include "platform/notify.h"

namespace orvelo::cli {

namespace {

// The hub's word on the one command just handed to it.
int check_sent(LinkSession& session) {
    const auto& sent = session.view().commandsSent;
    if (!sent.empty() && sent.back().second) return kExitOk;
    return report_error("nothing was sent: the link to the device is gone or the write failed");
}

// Opens the link, hands the command's record to the hub as the window's button does and closes
// the link again, so that the frame has left before the program ends. Fails when the hub says
// the frame did not leave. `value` is what the record carries for the command, if anything.
int send_one_shot(const GlobalOptions& options, DeviceCommand id, uint16_t value = 0) {
    const OneShotCommand& command = one_shot(id);
    const uint8_t payload[2] = {static_cast<uint8_t>(value & 0xFF),
                                static_cast<uint8_t>(value >> 8)};
    LinkSession session;
    if (int rc = session.Open(options); rc != kExitOk) return rc;
    session.Notify(command.code, payload, static_cast<uint16_t>(record_bytes(command.payload)));
    return check_sent(session);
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
    local_time(now, local);
    if (int rc = send_one_shot(options, DeviceCommand::SyncTime); rc != kExitOk) return rc;
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    print_text(stdout, "clock set to %s\n", when);
    return kExitOk;
}

int cmd_display(const GlobalOptions& options, const Args& args) {
    unsigned long value = 0;
    if (args.size() != 1 || !parse_number(args[0], 1, value))
        return usage_error("display takes 0 or 1");
    LinkSession session;
    if (int rc = session.Open(options); rc != kExitOk) return rc;
    session.hub().SetDisplay(static_cast<uint8_t>(value));
    if (int rc = check_sent(session); rc != kExitOk) return rc;
    print_text(stdout, "display set to %lu\n", value);
    return kExitOk;
}

int cmd_icons(const GlobalOptions& options, const Args& args) {
    unsigned long mask = 0;
    if (args.size() != 1 || !parse_number(args[0], 0xFFFF, mask))
        return usage_error("icons takes a mask from 0 to 0xFFFF (decimal or 0x-hex)");
    if (int rc = send_one_shot(options, DeviceCommand::Icons, static_cast<uint16_t>(mask));
        rc != kExitOk)
        return rc;
    print_text(stdout, "icon mask 0x%04lX sent\n", mask);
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
    if (int rc = send_one_shot(options, DeviceCommand::Battery, static_cast<uint16_t>(value));
        rc != kExitOk)
        return rc;
    print_text(stdout, "battery state 0x%02lX sent\n", value);
    return kExitOk;
}

int cmd_format(const GlobalOptions& options, const Args& args) {
    if (int rc = no_arguments(args, "format"); rc != kExitOk) return rc;
    if (int rc = send_one_shot(options, DeviceCommand::Format); rc != kExitOk) return rc;
    print_text(stdout, "format sent: the device clears its picture storage\n");
    return kExitOk;
}

}  // namespace orvelo::cli
