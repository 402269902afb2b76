/*
 * Builds notification records and sends them to a registered target. A record is a run of
 * little-endian words with the payload behind them. A sender on a worker thread waits until the UI
 * thread serves its loop and then gets the target's answer, while a sender on the UI thread is
 * answered directly. Shutting the loop down releases senders that still wait.
 */
#include "platform/notify.h"

#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <thread>
#include <vector>

#include "app/record_codes.h"
#include "platform/ui_loop.h"
#include "support/recording_target.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

// Answers 7, which differs from both the initial 0 and the -1 of a refused send, so a 7 shows that
// the target replied.
struct Recorder : test::RecordingTarget {
    Recorder() { result = 7; }
};

}  // namespace

TEST(NotifyRecord, LayoutIsLittleEndianWordsThenPayload) {
    NotifyRecord rec;
    const uint8_t payload[3] = {0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(make_notify_record(rec, 0x12345678, CMY_MESSAGE_16, payload, 3));
    // Six words take 24 bytes and the payload 3 more. The message stands in words 2 and 4, and
    // word 5 holds the payload size.
    const uint8_t expect[27] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x10,
                                0x00, 0x10, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x00,
                                0x10, 0x01, 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(0, std::memcmp(rec.bytes.data(), expect, sizeof expect));
    EXPECT_EQ(rec.payload_size(), 3u);
}

TEST(NotifyRecord, ProgressRecordCarriesTheWordAndNoPayload) {
    NotifyRecord rec = make_progress_record(5, CMY_MESSAGE_33, 0x20007);
    EXPECT_EQ(rec.word(0), 5u);
    EXPECT_EQ(rec.word(2), CMY_MESSAGE_33);
    EXPECT_EQ(rec.word(4), 0xFFFFFFFFu);
    // Word 5 carries the progress value here, in the place where a record with a payload has its
    // size.
    EXPECT_EQ(rec.word(5), 0x20007u);
}

TEST(NotifyRecord, PayloadOverTheRecordIsRefused) {
    NotifyRecord rec;
    std::vector<uint8_t> big(1001, 0x5A);
    // 1000 bytes is the largest payload that fits.
    EXPECT_TRUE(make_notify_record(rec, 1, CMY_MESSAGE_2, big.data(), 1000));
    EXPECT_FALSE(make_notify_record(rec, 1, CMY_MESSAGE_2, big.data(), 1001));
    EXPECT_EQ(notify_main_window(1, CMY_MESSAGE_2, big.data(), 1001), -1);
}

TEST(NotifyRoad, RecordFromAWorkerIsHandledOnTheUiThreadWhileTheSenderWaits) {
    UiLoop loop;
    Recorder target;
    WindowHandle hwnd = register_window(&target);
    std::atomic<bool> sent{false};
    std::atomic<intptr_t> result{0};
    std::thread worker([&] {
        uint8_t b = 1;
        result = notify_main_window(hwnd, CMY_MESSAGE_105, &b, 1);
        sent = true;  // only after the UI thread has handled it
    });
    // Nothing is handled until the UI thread serves its loop.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(target.records.empty());
    EXPECT_FALSE(sent.load());
    // This thread created the loop and now serves it, which lets the worker's call return and set
    // the flag.
    EXPECT_TRUE(loop.RunUntil([&] { return sent.load(); }, 5s));
    worker.join();
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.threads[0], std::this_thread::get_id());
    EXPECT_EQ(result.load(), 7);
    unregister_window(hwnd);
}

TEST(NotifyRoad, SenderOnTheUiThreadIsHandledAtOnce) {
    UiLoop loop;
    Recorder target;
    WindowHandle hwnd = register_window(&target);
    // No other thread serves this loop, so a record that was queued and waited for would never be
    // answered.
    EXPECT_EQ(notify_main_window(hwnd, CMY_MESSAGE_102, nullptr, 0), 7);
    EXPECT_EQ(target.records.size(), 1u);
    unregister_window(hwnd);
}

TEST(NotifyRoad, ShutdownReleasesWaitingSenders) {
    Recorder target;
    WindowHandle hwnd = register_window(&target);
    std::thread worker;
    {
        UiLoop loop;
        worker = std::thread([&] { notify_main_window(hwnd, CMY_MESSAGE_102, nullptr, 0); });
        std::this_thread::sleep_for(10ms);
        loop.Shutdown();  // the loop stops without serving: the sender must not hang
        // Joined inside the block, because the worker may still be using the loop until its call
        // returns.
        worker.join();
    }
    EXPECT_TRUE(target.records.empty());
    unregister_window(hwnd);
}
