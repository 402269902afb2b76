// The simulated device's own 160 x 128 screen: the picture it has stored, decoded as the device
// does it (a JPEG by our decoder, a GIF played by our renderer), or its clock while the display
// toggle says time. What a user without hardware looks at to see what arrived and what the
// one-shot commands did, and what tests compare with what was sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/picture_canvas.h"
#include "picture/picture_conversion.h"
#include "sim/device_clock.h"
#include "sim/ticker.h"

namespace orvelo::sim {

// One still of what the device shows for a stored picture: a JPEG drawn from the top-left
// corner, or a GIF's first frame, over white. Null, with `why` in words, for bytes the device
// could not show.
std::optional<PictureCanvas> render_device_picture(std::span<const uint8_t> bytes,
                                                   std::string* why = nullptr);

class DeviceScreen {
public:
    // Called with every new look of the screen: a picture shown, each frame of a GIF, each
    // second of the clock.
    using Listener = std::function<void(const PictureCanvas&)>;
    using Clock = std::chrono::steady_clock;

    // As the device powers on: the pictures side, white until a picture arrives, and the clock
    // running from kPowerOnClock.
    DeviceScreen();
    ~DeviceScreen();  // stops a playing GIF and the clock's ticking
    DeviceScreen(const DeviceScreen&) = delete;
    DeviceScreen& operator=(const DeviceScreen&) = delete;

    // Shows a picture the device has just stored (once the pictures side is on show). Bytes it
    // cannot show leave the screen as it was. A GIF plays on a thread of its own while a
    // listener is set.
    void Show(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // The display toggle: the clock (true) or the pictures side (false).
    void ShowTime(bool time);
    // The clock set to `time` at the moment `at`; it runs on from there.
    void SetClock(const DeviceClock& time, Clock::time_point at);
    // The pictures are gone: the pictures side is black until the next one arrives.
    void Blank();

    PictureCanvas Current() const;

    // Replaces the listener; once it returns, the old one is not called again. Must not be
    // called from a listener. The clock ticks, once a second, only while a listener is set.
    void SetListener(Listener listener);

private:
    void Publish(const PictureCanvas& canvas);
    bool ShowingTime() const;
    // With m_control held: a GIF plays, or the clock ticks, when the screen is watched.
    void StartPlaying();
    void StopPlaying();

    std::mutex m_control;  // one Show, ShowTime, SetClock, Blank or SetListener at a time
    std::mutex m_listenerLock;
    Listener m_listener;
    std::shared_ptr<const std::vector<uint8_t>> m_gif;  // the GIF on the pictures side, if any
    PictureState m_state;                               // the pictures side
    mutable std::mutex m_clockLock;  // m_showTime and m_clock, read by Current() on any thread
    bool m_showTime = false;
    RunningClock m_clock;
    Ticker m_ticker;  // publishes each second of the clock while it shows and is watched
};

}  // namespace orvelo::sim
