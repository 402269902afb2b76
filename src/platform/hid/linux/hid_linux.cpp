// hidraw through libudev: identifiers and serial number from the parent hid device, report
// lengths from its report descriptor, reads that wait in poll() beside an eventfd so that
// closing the handle ends them.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_open_failures.h"
#include "platform/hid/linux/bounded_writer.h"
#include "platform/hid/linux/hid_report_descriptor.h"
#include "platform/linux/udev_ptr.h"
#include "platform/linux/udev_text.h"

namespace orvelo {

namespace {

// The kernel never hands out a longer descriptor.
constexpr size_t kMaxDescriptor = 4096;

std::string text_or_empty(const char* s) {
    return s != nullptr ? s : "";
}

HidReportLengths read_report_lengths(udev_device* hid) {
    const std::string path = text_or_empty(udev_device_get_syspath(hid)) + "/report_descriptor";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    uint8_t buffer[kMaxDescriptor];
    size_t size = 0;
    while (size < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    return parse_report_descriptor(buffer, size);
}

struct HidrawNode {
    HidInterfaceInfo info;
    bool numbered = false;
};

// Describes one hidraw device; false when it has no node or no parent hid device.
bool describe(udev_device* hidraw, HidrawNode& node) {
    const char* devnode = udev_device_get_devnode(hidraw);
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (devnode == nullptr || hid == nullptr) return false;
    node.info.path = devnode;
    parse_hid_id(udev_device_get_property_value(hid, "HID_ID"), node.info.vendorId,
                 node.info.productId);
    node.info.serialNumber = text_or_empty(udev_device_get_property_value(hid, "HID_UNIQ"));
    node.info.product = text_or_empty(udev_device_get_property_value(hid, "HID_NAME"));
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(hid, "usb", "usb_device")) {
        node.info.manufacturer = text_or_empty(udev_device_get_sysattr_value(usb, "manufacturer"));
        const char* product = udev_device_get_sysattr_value(usb, "product");
        if (product != nullptr) node.info.product = product;
    }
    const HidReportLengths lengths = read_report_lengths(hid);
    node.info.inputReportLength = lengths.input;
    node.info.outputReportLength = lengths.output;
    node.numbered = lengths.numbered;
    return true;
}

// Walks the hidraw devices in udev's order, at most kMaxHidInterfaces; `visit` returns false
// to stop early.
template <typename Visit>
void for_each_hidraw(Visit&& visit) {
    UdevPtr context(udev_new());
    if (!context) return;
    UdevEnumeratePtr enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return;
    size_t seen = 0;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        if (seen++ == kMaxHidInterfaces) break;
        UdevDevicePtr device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (device && !visit(device.get())) break;
    }
}

class LinuxHidHandle : public HidHandle {
public:
    LinuxHidHandle(int fd, int cancelFd, bool numbered)
        : m_fd(fd),
          m_cancelFd(cancelFd),
          m_numbered(numbered),
          m_writer(std::make_unique<BoundedWriter>(fd)) {}
    ~LinuxHidHandle() override {
        m_writer.reset();  // its thread may still be inside a write on the descriptor
        ::close(m_fd);
        ::close(m_cancelFd);
    }

    size_t Read(uint8_t* buffer, size_t size) override {
        if (size < 2) return 0;
        for (;;) {
            if (!WaitReadable()) return 0;
            // A device without numbered reports sends none of the identifier byte that the
            // rest of the program counts: it goes in front as 0.
            uint8_t* into = m_numbered ? buffer : buffer + 1;
            const size_t room = m_numbered ? size : size - 1;
            const ssize_t n = ::read(m_fd, into, room);
            if (n > 0) {
                if (m_numbered) return static_cast<size_t>(n);
                buffer[0] = 0;
                return static_cast<size_t>(n) + 1;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return 0;  // ENODEV and the like: the device went away
        }
    }

    // hidraw takes the identifier byte first (0 without numbered reports) and completes the
    // transfer in the kernel before write() returns, which can take the USB time-out.
    bool Write(const uint8_t* report, size_t length, std::chrono::milliseconds timeout) override {
        if (m_closed.load()) return false;
        return m_writer->Write(report, length, timeout);
    }

    void Close() override {
        if (m_closed.exchange(true)) return;
        m_writer->Stop();
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_cancelFd, &one, sizeof one);
    }

private:
    // True when a report waits; false when the handle was closed or the device is gone.
    bool WaitReadable() {
        for (;;) {
            if (m_closed.load()) return false;
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (fds[1].revents & POLLIN) != 0) return false;
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
            if ((fds[0].revents & POLLIN) != 0) return true;
        }
    }

    const int m_fd;
    const int m_cancelFd;
    const bool m_numbered;
    std::unique_ptr<BoundedWriter> m_writer;
    std::atomic<bool> m_closed{false};
};

class LinuxHidBackend : public HidBackend {
public:
    size_t CountInterfaces() override {
        size_t count = 0;
        for_each_hidraw([&](udev_device*) {
            ++count;
            return true;
        });
        return count;
    }

    std::vector<HidInterfaceInfo> ListInterfaces() override {
        std::vector<HidInterfaceInfo> list;
        for_each_hidraw([&](udev_device* device) {
            HidrawNode node;
            if (describe(device, node)) list.push_back(std::move(node.info));
            return true;
        });
        return list;
    }

    HidOpenResult Open(const std::string& path, HidAccess access) override {
        HidOpenResult result;
        HidrawNode node;
        bool found = false;
        for_each_hidraw([&](udev_device* device) {
            found = describe(device, node) && node.info.path == path;
            return !found;
        });
        if (!found) return Failed(path, ENODEV, result);
        const int flags = (access == HidAccess::Read ? O_RDONLY | O_NONBLOCK : O_WRONLY);
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        if (fd < 0) return Failed(path, errno, result);
        const int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (cancelFd < 0) {
            const int error = errno;
            ::close(fd);
            return Failed(path, error, result);
        }
        m_failures.Opened(path);
        result.handle = std::make_shared<LinuxHidHandle>(fd, cancelFd, node.numbered);
        return result;
    }

    std::vector<HidOpenFailure> OpenFailures() override {
        return m_failures.Present(ListInterfaces());
    }

private:
    // A node that vanished (ENODEV) is not remembered: there is nothing to tell about it.
    HidOpenResult& Failed(const std::string& path, int error, HidOpenResult& result) {
        return m_failures.Failed(path, error == EACCES || error == EPERM, std::strerror(error),
                                 result, error != ENODEV);
    }

    HidOpenFailures m_failures;
};

}  // namespace

HidBackend& system_hid_backend() {
    static LinuxHidBackend backend;
    return backend;
}

}  // namespace orvelo
