/*
 * Builds the small payload of each one-shot command and passes it to the link as a single frame,
 * returning the link's answer unchanged.
 */
#include "transfer/device_commands.h"

#include "platform/file/file.h"

namespace orvelo {

void make_time_payload(const std::tm& local, uint8_t out[6]) {
    // tm_year counts from 1900 and tm_mon from 0, so 5 March 2025 (125, 2, 5) becomes 2, 3, 5.
    out[0] = static_cast<uint8_t>(local.tm_year + 1900 - 2023);
    out[1] = static_cast<uint8_t>(local.tm_mon + 1);
    out[2] = static_cast<uint8_t>(local.tm_mday);
    out[3] = static_cast<uint8_t>(local.tm_hour);
    out[4] = static_cast<uint8_t>(local.tm_min);
    out[5] = static_cast<uint8_t>(local.tm_sec);
}

bool SyncTime(FrameLink& link) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    local_time(now, local);
    uint8_t gLocal_Buff1[6];
    make_time_payload(local, gLocal_Buff1);
    return link.SendFrame(CMD_SET_TIME, gLocal_Buff1, 6);
}

bool send_display_toggle(FrameLink& link, uint8_t& toggle) {
    toggle = (toggle == 1) ? 0 : 1;
    return link.SendFrame(CMD_DISPLAY_TOGGLE, &toggle, 1);
}

bool send_icon_mask(FrameLink& link, uint16_t mask) {
    // Low byte first, unlike the big-endian length in a frame's header: mask 0x0102 goes out as 02
    // 01.
    const uint8_t payload[2] = {static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8)};
    return link.SendFrame(CMD_ICON_MASK, payload, 2);
}

bool send_battery_state(FrameLink& link, uint8_t state) {
    return link.SendFrame(CMD_BATTERY, &state, 1);
}

bool send_format(FrameLink& link) {
    const uint8_t magic = kFormatMagic;
    return link.SendFrame(CMD_FORMAT, &magic, 1);
}

}  // namespace orvelo
