/*
 * Watches the termination descriptor from the Qt event loop and emits terminationRequested for a
 * signal taken from it; without a descriptor it stays idle.
 */
#include "gui/termination_watch.h"

#include <QSocketNotifier>

#include "platform/termination_signal.h"

namespace orvelo {

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent) {
    const int fd = termination_signal_fd();
    if (fd < 0) return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Zero means that nothing was taken, so nothing is emitted.
        if (const int signo = take_termination_signal()) emit terminationRequested(signo);
    });
}

}  // namespace orvelo
