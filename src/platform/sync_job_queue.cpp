#include "platform/sync_job_queue.h"

#include <algorithm>
#include <utility>

namespace orvelo {

namespace {
// How soon a predicate changed by another thread without a Wake is seen. Jobs and Wake end a
// wait at once; every slice wakes an idle UI thread (a download's frame takes some 5 ms on a
// USB bus), so it is not shorter than a waiting person could notice.
constexpr auto kPollSlice = std::chrono::milliseconds(10);
}  // namespace

SyncJobQueue::SyncJobQueue(std::function<void()> announce) : m_announce(std::move(announce)) {}

bool SyncJobQueue::Submit(const std::function<void()>& fn) {
    Job job{&fn};
    std::unique_lock lock(m_mutex);
    if (m_shutdown) return false;
    m_jobs.push_back(&job);
    if (m_announce) m_announce();
    // Notified with the lock released: a serving thread woken while it is held would only
    // wake to wait for it again.
    lock.unlock();
    m_workCond.notify_one();
    lock.lock();
    m_doneCond.wait(lock, [&] { return job.done || job.refused; });
    return job.done;
}

void SyncJobQueue::ProcessPending() {
    std::unique_lock lock(m_mutex);
    while (!m_jobs.empty()) {
        Job* job = m_jobs.front();
        m_jobs.pop_front();
        lock.unlock();
        // A job may open a modal box whose loop serves the next jobs meanwhile, as a message
        // box does on Windows; each job is taken off the queue before it runs for that reason.
        (*job->fn)();
        lock.lock();
        job->done = true;
        const bool more = !m_jobs.empty();
        // Notified with the lock released, as in Submit: the sender would otherwise wake only
        // to wait for the lock. The job may be gone by now; the condition is the queue's.
        lock.unlock();
        m_doneCond.notify_all();
        if (!more) return;
        lock.lock();
    }
}

bool SyncJobQueue::ServeUntil(const std::function<bool()>& pred,
                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ProcessPending();
        if (pred()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::unique_lock lock(m_mutex);
        m_workCond.wait_until(lock, std::min(deadline, now + kPollSlice),
                              [this] { return !m_jobs.empty() || m_woken; });
        m_woken = false;
    }
}

void SyncJobQueue::Wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_workCond.notify_one();
}

void SyncJobQueue::Shutdown() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    for (Job* job : m_jobs) job->refused = true;
    m_jobs.clear();
    m_doneCond.notify_all();
}

}  // namespace orvelo
