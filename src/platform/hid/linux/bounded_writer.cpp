/*
 * Hands each write to one thread, started by the first Write, and lets the caller stop waiting
 * after its time-out. The mutex guards all state except during write() itself, and a single
 * condition variable serves both the caller and the thread.
 */
#include "platform/hid/linux/bounded_writer.h"

#include <unistd.h>

#include <cerrno>

namespace orvelo {

BoundedWriter::~BoundedWriter() {
    Stop();
    if (m_thread.joinable()) m_thread.join();
}

bool BoundedWriter::Write(const uint8_t* data, size_t length, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (m_stop || m_queued || m_writing) return false;
    if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
    // The bytes are copied because a caller that timed out may free its buffer before the thread
    // gets to them.
    m_pending.assign(data, data + length);
    m_queued = true;
    const uint64_t id = ++m_lastQueued;
    m_cond.notify_all();
    const bool done = m_cond.wait_for(lock, timeout, [&] { return m_lastDone >= id || m_stop; });
    return done && m_lastDone >= id && m_lastOk;
}

void BoundedWriter::Stop() {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_cond.notify_all();
}

void BoundedWriter::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cond.wait(lock, [this] { return m_queued || m_stop; });
        if (m_stop) return;
        std::vector<uint8_t> data;
        data.swap(m_pending);
        m_queued = false;
        m_writing = true;
        lock.unlock();
        ssize_t n;
        do {
            n = ::write(m_fd, data.data(), data.size());
        } while (n < 0 && errno == EINTR);
        lock.lock();
        m_writing = false;
        m_lastOk = n == static_cast<ssize_t>(data.size());
        // Write refuses while a report is queued or being written, so the newest number still
        // belongs to this write.
        m_lastDone = m_lastQueued;
        m_cond.notify_all();
    }
}

}  // namespace orvelo
