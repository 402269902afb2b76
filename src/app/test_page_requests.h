// The status icon test page's buttons and the one fixed request each sends, for every front
// end: button i (identifier IDC_TEST_FIRST + i) sends code kTestPageRequests[i].code with the
// 16-bit value, low byte first. The table's size is the number of buttons: the pages count
// theirs from it, and the identifiers' range must match it.
#pragma once

#include <array>
#include <cstdint>

#include "app/page_control_ids.h"
#include "app/record_codes.h"
#include "platform/notify.h"

namespace orvelo {

struct TestPageRequest {
    uint32_t code;
    uint16_t value;
};

inline constexpr auto kTestPageRequests = std::to_array<TestPageRequest>({
    {CMY_MESSAGE_100, 0x0000},  // 2.4G icon
    {CMY_MESSAGE_100, 0x0001},  // USB icon
    {CMY_MESSAGE_100, 0x0002},  // Bluetooth 1 icon
    {CMY_MESSAGE_100, 0x0004},  // Bluetooth 2 icon
    {CMY_MESSAGE_100, 0x0100},  // N icon
    {CMY_MESSAGE_100, 0x0200},  // C icon
    {CMY_MESSAGE_100, 0x0400},  // S icon
    {CMY_MESSAGE_100, 0x0800},  // W icon
    {CMY_MESSAGE_100, 0x0000},  // captioned "W图标", but sends 0 like the 2.4G button
    {CMY_MESSAGE_100, 0x1000},  // W icon
    {CMY_MESSAGE_101, 31},      // battery normal
    {CMY_MESSAGE_101, 80},      // battery charging
    {CMY_MESSAGE_102, 0},       // format
    {CMY_MESSAGE_103, 0},       // update time
    {CMY_MESSAGE_105, 0},       // 24 or 12 hours
});

static_assert(IDC_TEST_LAST - IDC_TEST_FIRST + 1 == static_cast<int>(kTestPageRequests.size()),
              "an identifier for every button of the test page");

// Sends button `index`'s request to `target`; an index outside the table sends nothing.
inline void send_test_page_request(WindowHandle target, size_t index) {
    if (index >= kTestPageRequests.size()) return;
    const TestPageRequest& r = kTestPageRequests[index];
    const uint8_t payload[2] = {static_cast<uint8_t>(r.value), static_cast<uint8_t>(r.value >> 8)};
    notify_main_window(target, r.code, payload, sizeof payload);
}

}  // namespace orvelo
