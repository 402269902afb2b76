// The table of one-shot commands against what reads it: the hub sends each row's record as a
// frame with the row's command byte, refuses a record too short for the row, and the texts of
// the rows are each their own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/corvelo_hub.h"
#include "app/device_command_table.h"
#include "platform/process_flags.h"
#if ORVELO_HAS_PTY
#include "support/pty_pair.h"
#endif
#include "support/recording_view.h"

using namespace orvelo;
using Bytes = std::vector<uint8_t>;

namespace {

NotifyRecord record(uint32_t code, const Bytes& payload) {
    NotifyRecord rec;
    make_notify_record(rec, 1, code, payload.data(), payload.size());
    return rec;
}

}  // namespace

TEST(DeviceCommandTable, RowsAreFoundByTheirRecordAndTheirByte) {
    for (const OneShotCommand& row : kOneShotCommands) {
        EXPECT_EQ(&one_shot(row.id), &row);
        EXPECT_EQ(one_shot_for_record(row.code), &row);
        EXPECT_EQ(one_shot_for_byte(row.command), &row);
    }
    for (uint32_t code : {CMY_MESSAGE_0, CMY_MESSAGE_2, CMY_MESSAGE_16, CMY_MESSAGE_33})
        EXPECT_EQ(one_shot_for_record(code), nullptr) << code;
    EXPECT_EQ(one_shot_for_byte(0xAA), nullptr);  // a download's first frame
}

TEST(DeviceCommandTable, EveryCommandSaysItsOwnWordsInBothLanguages) {
    std::set<std::string> said;
    for (uint32_t chinese : {0u, 1u}) {
        g_isChinese = chinese;
        for (const OneShotCommand& row : kOneShotCommands) {
            const std::string text = page_text(row.sent);
            EXPECT_FALSE(text.empty());
            EXPECT_TRUE(said.insert(text).second) << text << " twice";
        }
    }
    g_isChinese = 0;
}

#if ORVELO_HAS_PTY
// Each row's record, with as many bytes as the row says it carries, leaves as one frame whose
// command byte is the row's, and the hub reports that byte.
TEST(DeviceCommandTable, EveryRowsRecordLeavesWithItsCommandByte) {
    for (const OneShotCommand& row : kOneShotCommands) {
        SCOPED_TRACE(static_cast<int>(row.command));
        test::RecordingView view;
        CorveloHub hub(view);
        test::PtyPair pty;
        ASSERT_EQ(hub.OpenSerialPort(pty.path()), 1);
        hub.OnNotify(record(row.code, Bytes(record_bytes(row.payload), 0x01)));
        const Bytes frame = pty.Drain(200);
        ASSERT_GE(frame.size(), 6u);
        EXPECT_EQ(frame[0], 0x02);
        EXPECT_EQ(frame[3], row.command);
        using Sent = std::pair<uint8_t, bool>;
        EXPECT_EQ(view.commands, (std::vector<Sent>{{row.command, true}}));
        EXPECT_TRUE(view.dropped.empty());
    }
}
#endif  // ORVELO_HAS_PTY

// A record that carries less than its command needs sends nothing and is reported dropped.
TEST(DeviceCommandTable, ARecordShorterThanItsRowIsDropped) {
    for (const OneShotCommand& row : kOneShotCommands) {
        const size_t needed = record_bytes(row.payload);
        if (needed == 0) continue;
        test::RecordingView view;
        CorveloHub hub(view);
        hub.OnNotify(record(row.code, Bytes(needed - 1, 0x01)));
        EXPECT_TRUE(view.commands.empty()) << row.code;
        using Drop = std::pair<uint32_t, DropReason>;
        EXPECT_EQ(view.dropped, (std::vector<Drop>{{row.code, DropReason::BadRecord}}));
    }
}
