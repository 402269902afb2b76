// The device's one-shot commands: clock, display toggle, status icons, battery state and
// format. Each is one frame; no reply is awaited. app/device_command_table.h binds each to the
// record that asks for it and the words said once it left.
#pragma once

#include <cstdint>
#include <ctime>

#include "link/frame_link.h"

namespace orvelo {

constexpr uint8_t CMD_DISPLAY_TOGGLE = 28;
constexpr uint8_t CMD_ICON_MASK = 29;
constexpr uint8_t CMD_SET_TIME = 30;
constexpr uint8_t CMD_BATTERY = 31;
constexpr uint8_t CMD_FORMAT = 160;
constexpr uint8_t kFormatMagic = 0xFC;
constexpr uint8_t kBatteryNormal = 0x1F;
constexpr uint8_t kBatteryCharging = 0x50;

// Year - 2023 (low 8 bits), month, day, hour, minute, second: plain numbers, not BCD.
void make_time_payload(const std::tm& local, uint8_t out[6]);

// Each returns whether its frame left (SendFrame's answer); nothing is awaited.

// Command 30 with the computer's local time.
bool SyncTime(FrameLink& link);
// Flips the toggle (1 becomes 0, anything else 1) and sends command 28 with it. The toggle
// flips whether or not the frame leaves, as the button's state does.
bool send_display_toggle(FrameLink& link, uint8_t& toggle);
bool send_icon_mask(FrameLink& link, uint16_t mask);
bool send_battery_state(FrameLink& link, uint8_t state);
bool send_format(FrameLink& link);

}  // namespace orvelo
