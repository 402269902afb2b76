// The hand-over behind every UI thread of the notification road: a sender on another thread
// queues its job and blocks until the serving thread has run it, as SendMessageW does. Once the
// queue shuts down it refuses further jobs and releases every sender still waiting, so that no
// sender is ever left waiting for a loop that is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace orvelo {

class SyncJobQueue {
public:
    // announce runs whenever a job has been queued, with the queue's lock held: it tells a
    // loop that does not wait in ServeUntil (an event loop watching a pipe, say) that there
    // is work. It must not block and must not call back into the queue.
    explicit SyncJobQueue(std::function<void()> announce = {});
    SyncJobQueue(const SyncJobQueue&) = delete;
    SyncJobQueue& operator=(const SyncJobQueue&) = delete;

    // Queues fn and returns once the serving thread has run it. False when the queue has shut
    // down before fn ran; fn has then not run. Never call it from the serving thread.
    bool Submit(const std::function<void()>& fn);
    // Runs every queued job on the calling thread, the serving thread.
    void ProcessPending();
    // Serves jobs until pred() holds or the time is up. Returns pred().
    bool ServeUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    // Wakes ServeUntil so that it looks at its predicate again.
    void Wake();
    // Refuses further jobs and releases every waiting sender (their Submit returns false).
    void Shutdown();

private:
    struct Job {
        const std::function<void()>* fn;
        bool done = false;
        bool refused = false;
    };

    std::function<void()> m_announce;
    std::mutex m_mutex;
    std::condition_variable m_workCond;
    std::condition_variable m_doneCond;
    std::deque<Job*> m_jobs;
    bool m_shutdown = false;
    bool m_woken = false;
};

}  // namespace orvelo
