/*
 * Turns udev's monitor events for USB devices and ttys into arrival and removal callbacks. The
 * constructor keeps a Monitor only once the filters and receiving are set up, so a null m_monitor
 * means the watch failed, and Drain, Start and Stop check for it first. Changes are taken either
 * by calling Drain or by the thread that Start creates, which sleeps in poll and then runs the
 * same Drain.
 */
#include "platform/devices/device_arrival.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/linux/udev_ptr.h"

namespace orvelo {

struct DeviceArrivalWatcher::Monitor {
    UdevPtr context;
    UdevMonitorPtr monitor;
    int stopFd = -1;
    std::thread thread;

    int fd() const { return udev_monitor_get_fd(monitor.get()); }
};

DeviceArrivalWatcher::DeviceArrivalWatcher() {
    auto m = std::make_unique<Monitor>();
    m->context.reset(udev_new());
    if (m->context) m->monitor.reset(udev_monitor_new_from_netlink(m->context.get(), "udev"));
    if (!m->monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(m->monitor.get(), "usb", "usb_device") <
            0 ||
        udev_monitor_filter_add_match_subsystem_devtype(m->monitor.get(), "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(m->monitor.get()) < 0) {
        const int error = errno;
        m_error = error != 0 ? std::strerror(error) : "Unknown error";
        return;
    }
    m_monitor = std::move(m);
}

DeviceArrivalWatcher::~DeviceArrivalWatcher() {
    Stop();
}

int DeviceArrivalWatcher::Drain(const std::function<void(DeviceChange)>& onChange) {
    if (!m_monitor) return 0;
    int reported = 0;
    for (;;) {
        pollfd p{m_monitor->fd(), POLLIN, 0};
        // The zero timeout makes poll return at once when nothing waits, which is how the loop
        // ends without blocking.
        if (::poll(&p, 1, 0) <= 0) break;
        UdevDevicePtr device(udev_monitor_receive_device(m_monitor->monitor.get()));
        if (!device) break;
        const char* action = udev_device_get_action(device.get());
        if (action == nullptr) continue;
        if (std::strcmp(action, "add") == 0) {
            onChange(DeviceChange::Arrival);
        } else if (std::strcmp(action, "remove") == 0) {
            onChange(DeviceChange::Removal);
        } else {
            // Skips the count as well: "add", "bind", "remove" reports 2 changes.
            continue;
        }
        ++reported;
    }
    return reported;
}

bool DeviceArrivalWatcher::Start(std::function<void(DeviceChange)> onChange) {
    if (!m_monitor || m_monitor->thread.joinable()) return false;
    m_monitor->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_monitor->stopFd < 0) return false;
    m_monitor->thread = std::thread([this, onChange = std::move(onChange)] {
        for (;;) {
            // The wait has no timeout, so the eventfd is what lets Stop wake an idle thread.
            pollfd fds[2] = {{m_monitor->fd(), POLLIN, 0}, {m_monitor->stopFd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // The stop is looked at before draining, so changes that come together with it are not
            // reported.
            if (ready < 0 || (fds[1].revents & POLLIN) != 0) return;
            Drain(onChange);
        }
    });
    return true;
}

void DeviceArrivalWatcher::Stop() {
    if (!m_monitor) return;
    if (m_monitor->thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_monitor->stopFd, &one, sizeof one);
        // Joining before the close keeps the thread from polling a closed descriptor.
        m_monitor->thread.join();
    }
    if (m_monitor->stopFd >= 0) {
        ::close(m_monitor->stopFd);
        // Back to -1, so that a second Stop, such as the destructor's, closes nothing.
        m_monitor->stopFd = -1;
    }
}

}  // namespace orvelo
