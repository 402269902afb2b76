/*
 * Turns stored picture bytes and a running clock into what the simulated screen shows, and passes
 * new looks to a listener. Movement comes either from the GIF animation or from the ticker, and
 * both reach the listener through Publish. Show, ShowTime and SetClock run under m_control; they
 * stop movement before publishing a new look and start it again afterwards, so an old frame cannot
 * follow a new one. The canvas, the clock and the listener each have a lock of their own, because
 * the moving side works without m_control.
 */
#include "sim/device_screen.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "picture/conversion_steps.h"
#include "picture/gif/gif_renderer.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "sim/clock_face.h"

namespace orvelo::sim {

namespace {

struct ScreenInput {
    JpegMemoryInput input;
    PictureCanvas* canvas;
};

unsigned screen_read(JpegDecoder* jd, uint8_t* buffer, unsigned count) {
    return jpeg_memory_read(static_cast<ScreenInput*>(jd->device)->input, buffer, count);
}

// The part of each block that lands on the screen; the rest of a larger picture is cut off, and
// decoding ends below the screen's last row, as nothing further down can show.
int screen_emit(JpegDecoder* jd, const uint8_t* pixels, const JpegRect& rect) {
    PictureCanvas& canvas = *static_cast<ScreenInput*>(jd->device)->canvas;
    // Returning 0 makes the decoder stop with DEC_INTERRUPTED, which render_jpeg counts as
    // success.
    if (rect.top >= kCanvasHeight) return 0;
    // The full block width even where the screen's right edge cuts it off, since it also sets the
    // distance between rows in pixels. With left 152 and right 167 it is 16, so rows start 48
    // bytes apart though only 8 pixels of each are drawn.
    const int width = rect.right - rect.left + 1;
    for (int y = rect.top; y <= rect.bottom && y < kCanvasHeight; ++y) {
        const uint8_t* p = pixels + static_cast<size_t>(y - rect.top) * width * 3;
        for (int x = rect.left; x <= rect.right && x < kCanvasWidth; ++x, p += 3)
            canvas.at(x, y) = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
    return 1;
}

// GIF87a and GIF89a share these four bytes; six are required because that is the length of the
// whole signature. Anything else is tried as a JPEG.
bool is_gif(std::span<const uint8_t> bytes) {
    return bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0;
}

bool render_jpeg(std::span<const uint8_t> bytes, PictureCanvas& canvas, std::string* why) {
    std::unique_ptr<uint8_t[]> pool(new (std::nothrow) uint8_t[kJpegPoolSize]);
    if (!pool) {
        if (why) *why = "out of memory";
        return false;
    }
    // The decoder hands this back to both callbacks as jd->device, so it has to live until
    // decoding ends.
    ScreenInput io{{bytes.data(), bytes.size(), 0}, &canvas};
    JpegDecoder jd;
    JpegResult r = jpeg_decoder_parse_headers(&jd, screen_read, pool.get(), kJpegPoolSize, &io);
    if (r == DEC_OK) r = jpeg_decoder_decode(&jd, screen_emit, 0);
    if (r == DEC_INTERRUPTED) r = DEC_OK;  // the rows below the screen
    if (r != DEC_OK && why) *why = "the picture is not a JPEG the device can decode";
    return r == DEC_OK;
}

}  // namespace

std::optional<PictureCanvas> render_device_picture(std::span<const uint8_t> bytes,
                                                   std::string* why) {
    std::optional<PictureCanvas> canvas(std::in_place);
    if (!is_gif(bytes)) {
        if (!render_jpeg(bytes, *canvas, why)) return std::nullopt;
        return canvas;
    }
    auto renderer = std::make_unique<GifRenderer>();
    renderer->set_canvas(&*canvas);
    uint16_t delay = 0;
    if (renderer->read_header(bytes.data(), bytes.size()) != 0 ||
        renderer->next_frame(0, 0, delay) != 0) {
        if (why) *why = "the GIF has no frame the device can draw";
        return std::nullopt;
    }
    return canvas;
}

DeviceScreen::DeviceScreen()
    : m_state([this](const PictureCanvas& frame, uint16_t) { Publish(frame); }),
      m_clock(Clock::now()) {}

// Both movers call back into this object, so they stop while all its members still exist.
DeviceScreen::~DeviceScreen() {
    m_ticker.Stop();
    stop_gif_picture(m_state);
}

// The listener runs with m_listenerLock held, so SetListener cannot replace it in the middle of a
// call.
void DeviceScreen::Publish(const PictureCanvas& canvas) {
    std::lock_guard lock(m_listenerLock);
    if (m_listener) m_listener(canvas);
}

bool DeviceScreen::ShowingTime() const {
    std::lock_guard lock(m_clockLock);
    return m_showTime;
}

// Copies the time out under the lock and draws the face after releasing it, so drawing does not
// hold up the ticker.
PictureCanvas DeviceScreen::Current() const {
    std::optional<DeviceClock> time;
    {
        std::lock_guard lock(m_clockLock);
        if (m_showTime) time = m_clock.Now(Clock::now());
    }
    if (time) return render_clock_face(*time);
    return m_state.snapshot();
}

// Decodes before touching anything, so bytes that cannot be shown leave even a playing GIF
// running.
void DeviceScreen::Show(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    std::lock_guard control(m_control);
    const std::optional<PictureCanvas> still = render_device_picture(*bytes);
    if (!still) return;
    StopPlaying();
    {
        std::lock_guard lock(m_state.m_canvasLock);
        *m_state.m_pCanvas = *still;
    }
    // is_gif runs before the move, and bytes must not be used after it. A JPEG clears m_gif, which
    // leaves StartPlaying nothing to animate.
    m_gif = is_gif(*bytes) ? std::move(bytes) : nullptr;
    // While the clock shows, the picture waits on the pictures side for the toggle.
    if (!ShowingTime()) Publish(*still);
    StartPlaying();
}

void DeviceScreen::ShowTime(bool time) {
    std::lock_guard control(m_control);
    if (ShowingTime() == time) return;
    // Nothing of the side going away may reach the listener after the side coming in.
    StopPlaying();
    {
        std::lock_guard lock(m_clockLock);
        m_showTime = time;
    }
    Publish(Current());
    StartPlaying();
}

void DeviceScreen::SetClock(const DeviceClock& time, Clock::time_point at) {
    std::lock_guard control(m_control);
    {
        std::lock_guard lock(m_clockLock);
        m_clock.Set(time, at);
    }
    // The new time is kept even while the pictures show, and the next toggle to the clock picks it
    // up.
    if (!ShowingTime()) return;
    // The ticks fall on the new clock's seconds from here on.
    StopPlaying();
    Publish(Current());
    StartPlaying();
}

void DeviceScreen::Blank() {
    std::lock_guard control(m_control);
    // Only the animation stops here, so a clock on show keeps ticking. Clearing m_gif keeps a
    // later toggle or a new listener from starting the old GIF again.
    stop_gif_picture(m_state);
    m_gif = nullptr;
    PictureCanvas black;
    black.pixels.fill(0x000000);
    {
        std::lock_guard lock(m_state.m_canvasLock);
        *m_state.m_pCanvas = black;
    }
    if (!ShowingTime()) Publish(black);
}

void DeviceScreen::SetListener(Listener listener) {
    std::lock_guard control(m_control);
    StopPlaying();
    {
        std::lock_guard lock(m_listenerLock);
        m_listener = std::move(listener);
    }
    // With an empty listener this finds nobody watching and leaves everything stopped.
    StartPlaying();
}

// Call with m_control held but neither m_listenerLock nor m_clockLock: the ticker's callbacks take
// those two, so a stop that waited for a running callback would never end.
void DeviceScreen::StopPlaying() {
    m_ticker.Stop();
    stop_gif_picture(m_state);
}

void DeviceScreen::StartPlaying() {
    bool watched = false;
    {
        std::lock_guard lock(m_listenerLock);
        watched = static_cast<bool>(m_listener);
    }
    if (!watched) return;
    if (ShowingTime()) {
        // Without a thread the clock stands still between the screen's other changes.
        m_ticker.Start(
            [this](Clock::time_point now) {
                std::lock_guard lock(m_clockLock);
                return m_clock.NextSecond(now);
            },
            [this] { Publish(Current()); });
        return;
    }
    if (!m_gif) return;
    CheckedPicture playing;
    playing.gif = m_gif;
    PictureRefusal why;
    start_gif_animation(m_state, playing, "", why);  // without a thread the first frame stays
}

}  // namespace orvelo::sim
