// The simulated device's own 160 x 128 screen: the picture it has stored, decoded as the device
// does it (a JPEG by our decoder, a GIF played by our renderer). What a user without hardware
// looks at to see what arrived, and what tests compare with what was sent.
#pragma once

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

namespace orvelo::sim {

// One still of what the device shows for a stored picture: a JPEG drawn from the top-left
// corner, or a GIF's first frame, over white. Null, with `why` in words, for bytes the device
// could not show.
std::optional<PictureCanvas> render_device_picture(std::span<const uint8_t> bytes,
                                                   std::string* why = nullptr);

class DeviceScreen {
public:
    // Called with every new look of the screen: a picture shown, each frame of a GIF.
    using Listener = std::function<void(const PictureCanvas&)>;

    DeviceScreen();
    ~DeviceScreen();  // stops a playing GIF
    DeviceScreen(const DeviceScreen&) = delete;
    DeviceScreen& operator=(const DeviceScreen&) = delete;

    // Shows a picture the device has just stored. Bytes it cannot show leave the screen as it
    // was. A GIF plays on a thread of its own while a listener is set.
    void Show(std::shared_ptr<const std::vector<uint8_t>> bytes);

    PictureCanvas Current() const;

    // Replaces the listener; once it returns, the old one is not called again. Must not be
    // called from a listener.
    void SetListener(Listener listener);

private:
    void Publish(const PictureCanvas& canvas);
    void StartPlaying();  // with m_control held

    std::mutex m_control;  // one Show or SetListener at a time
    std::mutex m_listenerLock;
    Listener m_listener;
    std::shared_ptr<const std::vector<uint8_t>> m_gif;  // the GIF on show, if any
    PictureState m_state;
};

}  // namespace orvelo::sim
