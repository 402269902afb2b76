// A simulated device on a link: the device model of device_model.h (its switches and state are
// all there) plugged into the in-process virtual HID bus or served on a pseudo-terminal.
//
//   auto dev = attach_simulated_device();          // HID: the HID link finds "SIM0001"
//   dev->DropReplies(2);                           // the next two replies are lost
//   ... run a download ...
//   dev->State().pictures.at(2);                   // what the device stored
//
//   auto tty = open_simulated_serial_device();     // serial: open tty->SlavePath()
#pragma once

#include <memory>
#include <string>

#include "sim/device_model.h"

namespace orvelo::sim {

struct SimOptions {
    std::string serialNumber = "SIM0001";  // HID serial-number string
    // USB timing model (HID only): one 64-byte report per millisecond each way, on a 1 ms
    // frame clock, so a 250-byte data frame costs four reports out and one in.
    bool usbTiming = false;
};

class SimulatedDevice : public DeviceModel {
public:
    // Unplugs; every thread of the device is joined.
    ~SimulatedDevice() override = default;
    // False once the device left its link (Unplug, the unplug switch or a failed link).
    virtual bool IsPlugged() const = 0;
    // Takes the device off its link, as pulling the cable would. Safe to call more than once.
    virtual void Unplug() = 0;
};

// Served on the master side of a pseudo-terminal by a thread of its own; the host opens
// SlavePath() as its serial port.
class SimulatedSerialDevice : public SimulatedDevice {
public:
    virtual const std::string& SlavePath() const = 0;
};

// Plugs a simulated device (1EA7:005A, 65-byte reports) into the virtual HID bus.
std::unique_ptr<SimulatedDevice> attach_simulated_device(const SimOptions& options = {});

// Opens a pseudo-terminal pair in raw mode and serves the device on it. Null when no
// pseudo-terminal could be had; `error` then says why.
std::unique_ptr<SimulatedSerialDevice> open_simulated_serial_device(std::string* error = nullptr);

}  // namespace orvelo::sim
