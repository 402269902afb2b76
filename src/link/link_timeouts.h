// How long the host waits for the device: the reply time-outs of the downloads and the bound
// on one HID report write. The defaults are the device's own pace; tests shorten them so that
// a lost reply costs a fraction of a second instead of seconds.
#pragma once

#include <chrono>

namespace orvelo {

struct LinkTimeouts {
    // Reply time-outs in seconds, single precision as WaitReply takes them.
    float pictureStart = 4.0f;   // 0xAA
    float pictureEnd = 4.0f;     // 0xAD
    float firmwareStart = 1.0f;  // 0xF0
    float firmwareEnd = 1.0f;    // 0xF3
    float data = 2.0f;           // every data frame of both downloads
    // A report the device does not take within this is given up, so that a device that
    // stopped reading cannot freeze the sender.
    std::chrono::milliseconds reportWrite{1000};
};

}  // namespace orvelo
