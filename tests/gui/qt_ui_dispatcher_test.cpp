// The GUI thread as the notification road's UI thread: senders on other threads block until
// their record is handled there, and are released (never left waiting) once it shuts down.
#include "gui/qt_ui_dispatcher.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

namespace orvelo {
namespace {

TEST(QtUiDispatcher, SenderOnAnotherThreadBlocksUntilTheGuiThreadHandledIt) {
    QtUiDispatcher dispatcher;
    EXPECT_EQ(ui_dispatcher(), &dispatcher);
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    bool result = false;
    std::thread sender([&] {
        result = dispatcher.Invoke([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // Nothing runs it until the event loop turns.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    sender.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, gui);
}

TEST(QtUiDispatcher, OnTheGuiThreadItRunsAtOnce) {
    QtUiDispatcher dispatcher;
    bool ran = false;
    EXPECT_TRUE(dispatcher.Invoke([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(QtUiDispatcher, ShutdownReleasesWaitingAndLaterSenders) {
    QtUiDispatcher dispatcher;
    std::atomic<int> refused{0};
    std::atomic<bool> ran{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([&] {
            if (!dispatcher.Invoke([&] { ran = true; })) ++refused;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // No event loop turned: the senders are still waiting when the window goes away.
    dispatcher.Shutdown();
    for (auto& t : senders) t.join();
    EXPECT_EQ(refused.load(), 3);
    EXPECT_FALSE(ran.load());
    std::thread late([&] { EXPECT_FALSE(dispatcher.Invoke([&] { ran = true; })); });
    late.join();
    EXPECT_FALSE(ran.load());
}

TEST(QtUiDispatcher, WaitPumpingServesRecordsButNotTheEventLoop) {
    QtUiDispatcher dispatcher;
    std::atomic<bool> handled{false};
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    std::thread sender([&] { dispatcher.Invoke([&] { handled = true; }); });
    EXPECT_TRUE(dispatcher.WaitPumping([&] { return handled.load(); }, std::chrono::seconds(5)));
    sender.join();
    // Clicks and timers wait for the loop: a shutdown's wait must not run them.
    EXPECT_FALSE(timerFired);
    QTest::qWait(1);
    EXPECT_TRUE(timerFired);
}

TEST(QtUiDispatcher, WaitPumpingGivesUpWhenTheTimeIsUp) {
    QtUiDispatcher dispatcher;
    EXPECT_FALSE(dispatcher.WaitPumping([] { return false; }, std::chrono::milliseconds(20)));
}

TEST(QtUiDispatcher, DestructionUninstallsIt) {
    {
        QtUiDispatcher dispatcher;
        EXPECT_EQ(ui_dispatcher(), &dispatcher);
    }
    EXPECT_EQ(ui_dispatcher(), nullptr);
}

}  // namespace
}  // namespace orvelo
