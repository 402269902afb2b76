// A descriptor that another thread makes readable to wake an event loop that watches it (Qt's
// QSocketNotifier, for one). Unlike posting into the loop's own queue, the wake-up and the
// work it announces stay in code that thread checkers can see through.
#pragma once

namespace orvelo {

class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // The end to watch for reading; -1 when no pipe could be had.
    int ReadFd() const { return m_fds[0]; }
    // Makes ReadFd readable. Safe from any thread; a wake-up already pending is enough.
    void Wake();
    // Takes every pending wake-up: call before looking at the work, so that work announced
    // meanwhile wakes the loop again.
    void Drain();

private:
    int m_fds[2] = {-1, -1};
};

}  // namespace orvelo
