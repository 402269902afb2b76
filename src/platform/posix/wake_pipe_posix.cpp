/*
 * Wakes a loop that polls a descriptor: Wake puts a byte into a pipe and Drain empties it, so
 * several wakes before a Drain merge into one.
 */
#include "platform/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace orvelo {

WakePipe::WakePipe() {
    if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) m_fds[0] = m_fds[1] = -1;
}

WakePipe::~WakePipe() {
    if (m_fds[0] >= 0) close(m_fds[0]);
    if (m_fds[1] >= 0) close(m_fds[1]);
}

void WakePipe::Wake() {
    if (m_fds[1] < 0) return;
    const char byte = 1;
    // A full pipe (EAGAIN) already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(m_fds[1], &byte, 1);
}

void WakePipe::Drain() {
    if (m_fds[0] < 0) return;
    char buf[64];
    // Ends when the empty non-blocking pipe makes read return -1.
    while (read(m_fds[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace orvelo
