// Writes to a file descriptor whose writes may block (hidraw completes each output report in
// the kernel, up to the USB time-out of several seconds) without making the caller wait
// longer than it chooses. The write runs on a thread of the writer's own; a caller whose
// write has not finished in time goes on and counts the report as lost. While one write is
// stuck, later ones are given up at once instead of queueing behind it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace orvelo {

class BoundedWriter {
public:
    explicit BoundedWriter(int fd) : m_fd(fd) {}
    // Waits for a write still in progress (the kernel bounds it) and joins the thread.
    ~BoundedWriter();
    BoundedWriter(const BoundedWriter&) = delete;
    BoundedWriter& operator=(const BoundedWriter&) = delete;

    // True when all `length` bytes were written within `timeout`.
    bool Write(const uint8_t* data, size_t length, std::chrono::milliseconds timeout);
    // Ends waiting callers and the thread; writes fail from then on.
    void Stop();

private:
    void Loop();

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<uint8_t> m_pending;
    bool m_queued = false;   // m_pending waits for the thread
    bool m_writing = false;  // the thread is inside write()
    bool m_stop = false;
    uint64_t m_lastQueued = 0;
    uint64_t m_lastDone = 0;
    bool m_lastOk = false;
    std::thread m_thread;
};

}  // namespace orvelo
