/*
 * Turns SIGINT and SIGTERM into bytes in a pipe that an event loop can watch.
 * termination_signal_fd has to run first, as it makes the pipe and installs the handlers;
 * take_termination_signal then empties it.
 */
#include "platform/termination_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace orvelo {

namespace {
int g_pipe[2] = {-1, -1};

void on_signal(int signo) {
    // The handler may interrupt code that is about to look at errno, so a failing write must not
    // change it.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a request to end; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

void install() {
    // Made before the handlers go in, so they have a descriptor to write to. Non-blocking, so that
    // neither the handler nor the reading loop can hang.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}
}  // namespace

int termination_signal_fd() {
    static std::once_flag once;
    std::call_once(once, install);
    return g_pipe[0];
}

int take_termination_signal() {
    if (g_pipe[0] < 0) return 0;
    int last = 0;
    unsigned char buf[16];
    for (;;) {
        const ssize_t n = read(g_pipe[0], buf, sizeof buf);
        if (n <= 0) break;
        // Later bytes win: SIGINT (2) followed by SIGTERM (15) gives 15.
        last = buf[n - 1];
    }
    return last;
}

}  // namespace orvelo
