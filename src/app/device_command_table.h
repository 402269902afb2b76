// The device's one-shot commands, one row each: the record that asks for it, its command byte
// on the wire, what the record carries for it and what pane 2 says once its frame left. The
// hub's dispatch, the page model's texts and orvelo-cli read this table.
//
// Adding a command: its record code (app/record_codes.h) and its byte and sender
// (transfer/device_commands.h), a value of DeviceCommand, its row here, its case in
// CorveloHub::OnOneShot (a switch without default) and its orvelo-cli command
// (cli/command_table.cpp) with its manual page entry and completion, which tests/cli compares.
// The table is checked when it is built (one row per value, in order, each its own record and
// byte) and each of the others stops the build when it is forgotten. The simulator keeps its
// own numbers for the commands on purpose: it checks the wire independently of this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "app/record_codes.h"
#include "app/texts/page_texts.h"
#include "transfer/device_commands.h"

namespace orvelo {

enum class DeviceCommand : uint8_t {
    Icons,          // the status icons of a 16-bit mask
    Battery,        // a battery state
    Format,         // the device clears its picture storage
    SyncTime,       // the clock set to the local time
    DisplayToggle,  // the screen between the time and the pictures
    kCount          // not a command: how many there are
};

inline constexpr size_t kDeviceCommandCount = static_cast<size_t>(DeviceCommand::kCount);

// What a command's record carries.
enum class RecordPayload : uint8_t {
    None,       // nothing the command uses
    Mask16,     // 16 bits, low byte first
    StateByte,  // one byte
};

// The bytes a record must carry at least for its command.
constexpr size_t record_bytes(RecordPayload payload) {
    switch (payload) {
        case RecordPayload::None:
            return 0;
        case RecordPayload::Mask16:
            return 2;
        case RecordPayload::StateByte:
            return 1;
    }
    return 0;
}

// Every part must be given: a row that leaves one out does not compile.
struct OneShotCommand {
    constexpr OneShotCommand(DeviceCommand which, uint32_t recordCode, uint8_t commandByte,
                             RecordPayload carried, PageText sentText)
        : id(which), code(recordCode), command(commandByte), payload(carried), sent(sentText) {}

    DeviceCommand id;
    uint32_t code;          // the record's code (app/record_codes.h)
    uint8_t command;        // the frame's command byte (transfer/device_commands.h)
    RecordPayload payload;  // what the record carries
    PageText sent;          // pane 2 once the frame left
};

// In the order of DeviceCommand.
inline constexpr OneShotCommand kOneShotCommands[] = {
    {DeviceCommand::Icons, CMY_MESSAGE_100, CMD_ICON_MASK, RecordPayload::Mask16,
     PageText::SentIcons},
    {DeviceCommand::Battery, CMY_MESSAGE_101, CMD_BATTERY, RecordPayload::StateByte,
     PageText::SentBattery},
    {DeviceCommand::Format, CMY_MESSAGE_102, CMD_FORMAT, RecordPayload::None, PageText::SentFormat},
    {DeviceCommand::SyncTime, CMY_MESSAGE_103, CMD_SET_TIME, RecordPayload::None,
     PageText::SentSyncTime},
    {DeviceCommand::DisplayToggle, CMY_MESSAGE_105, CMD_DISPLAY_TOGGLE, RecordPayload::None,
     PageText::SentPictureOrTime},
};

static_assert(std::size(kOneShotCommands) == kDeviceCommandCount,
              "the command table needs one row per command");

namespace detail {
// Row i is command i, and no two rows share a record or a command byte.
constexpr bool one_shot_table_is_sound() {
    for (size_t i = 0; i < kDeviceCommandCount; ++i) {
        if (static_cast<size_t>(kOneShotCommands[i].id) != i) return false;
        for (size_t j = 0; j < i; ++j) {
            if (kOneShotCommands[i].code == kOneShotCommands[j].code ||
                kOneShotCommands[i].command == kOneShotCommands[j].command)
                return false;
        }
    }
    return true;
}
}  // namespace detail

static_assert(detail::one_shot_table_is_sound(),
              "the command table's rows go in the order of DeviceCommand, each its own record "
              "and command byte");

constexpr const OneShotCommand& one_shot(DeviceCommand id) {
    return kOneShotCommands[static_cast<size_t>(id)];
}

// The row of the command that a record's code asks for; null for any other record.
constexpr const OneShotCommand* one_shot_for_record(uint32_t code) {
    for (const OneShotCommand& c : kOneShotCommands)
        if (c.code == code) return &c;
    return nullptr;
}

// The row of a command byte; null for a byte that is no one-shot command.
constexpr const OneShotCommand* one_shot_for_byte(uint8_t command) {
    for (const OneShotCommand& c : kOneShotCommands)
        if (c.command == command) return &c;
    return nullptr;
}

}  // namespace orvelo
