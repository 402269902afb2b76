// Tells when a device arrives or leaves, so that the serial port list can be rebuilt.
// Watches USB devices, and serial ports themselves: the port of a USB adapter appears a
// moment after the USB device, and a list rebuilt on the USB event alone would miss it.
// libudev's monitor on Linux; on Windows the device broadcasts that a message-only window of
// the watcher's own receives (RegisterDeviceNotificationW, WM_DEVICECHANGE).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace orvelo {

enum class DeviceChange { Arrival, Removal };

class DeviceArrivalWatcher {
public:
    DeviceArrivalWatcher();
    ~DeviceArrivalWatcher();
    DeviceArrivalWatcher(const DeviceArrivalWatcher&) = delete;
    DeviceArrivalWatcher& operator=(const DeviceArrivalWatcher&) = delete;

    // False when the system refused the watch; error() is then the system's description of
    // why. Nothing is reported then, but the port list can still be built.
    bool IsOpen() const { return m_monitor != nullptr; }
    const std::string& error() const { return m_error; }

    // Takes the changes waiting without blocking; calls `onChange` for each arrival or
    // removal (other kinds of events are passed over). Returns how many were reported.
    int Drain(const std::function<void(DeviceChange)>& onChange);

    // Or a thread of the watcher's own that calls `onChange` for every change until Stop.
    // The callback runs on that thread.
    bool Start(std::function<void(DeviceChange)> onChange);
    void Stop();

private:
    struct Monitor;
    std::unique_ptr<Monitor> m_monitor;
    std::string m_error;
};

}  // namespace orvelo
