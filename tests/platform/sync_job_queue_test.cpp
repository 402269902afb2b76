// The hand-over shared by every UI thread: a sender waits until its job has run on the serving
// thread, and is released (never left waiting) once the queue shuts down.
#include "platform/sync_job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui_loop.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

// A queue that counts its announcements, so a test knows a job is queued without sleeping.
struct CountingQueue {
    std::atomic<int> announced{0};
    SyncJobQueue queue{[this] { ++announced; }};

    void AwaitQueued(int jobs) {
        ASSERT_TRUE(poll_until([&] { return announced.load() >= jobs; }, 5s));
    }
};

}  // namespace

TEST(SyncJobQueue, JobRunsOnTheServingThreadWhileItsSenderWaits) {
    CountingQueue q;
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    bool result = false;
    std::thread sender([&] {
        result = q.queue.Submit([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    q.AwaitQueued(1);
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(returned.load());
    q.queue.ProcessPending();
    sender.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(SyncJobQueue, AJobThatServesTheQueueRunsTheNextJobsButNotItselfAgain) {
    // A modal box opened by a job serves the queue from inside that job.
    CountingQueue q;
    std::vector<char> order;
    std::thread first([&] {
        EXPECT_TRUE(q.queue.Submit([&] {
            order.push_back('a');
            q.queue.ProcessPending();
            order.push_back('A');
        }));
    });
    q.AwaitQueued(1);
    std::thread second([&] { EXPECT_TRUE(q.queue.Submit([&] { order.push_back('b'); })); });
    q.AwaitQueued(2);
    q.queue.ProcessPending();
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'A'}));
}

TEST(SyncJobQueue, ShutdownReleasesWaitingSendersAndRefusesLaterOnes) {
    CountingQueue q;
    std::atomic<int> refused{0};
    std::atomic<bool> ran{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([&] {
            if (!q.queue.Submit([&] { ran = true; })) ++refused;
        });
    }
    q.AwaitQueued(3);
    q.queue.Shutdown();
    for (auto& t : senders) t.join();
    EXPECT_EQ(refused.load(), 3);
    std::thread late([&] { EXPECT_FALSE(q.queue.Submit([&] { ran = true; })); });
    late.join();
    q.queue.ProcessPending();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(q.announced.load(), 3);  // a refused job is never announced
}

TEST(SyncJobQueue, ServeUntilServesJobsUntilThePredicateHolds) {
    SyncJobQueue queue;
    std::atomic<bool> handled{false};
    std::thread sender([&] { EXPECT_TRUE(queue.Submit([&] { handled = true; })); });
    EXPECT_TRUE(queue.ServeUntil([&] { return handled.load(); }, 5s));
    sender.join();
}

TEST(SyncJobQueue, ServeUntilGivesUpWhenTheTimeIsUp) {
    SyncJobQueue queue;
    EXPECT_FALSE(queue.ServeUntil([] { return false; }, 20ms));
}
