// The GIF path: its check, and the animation thread.
#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "picture/conversion_steps.h"
#include "picture/gif/frame_schedule.h"
#include "picture/gif/gif_fit.h"
#include "picture/gif/gif_renderer.h"
#include "picture/gif/gif_screen.h"
#include "picture/picture_file.h"
#include "platform/process_flags.h"

namespace orvelo {

namespace {

// The download announces the picture's length in three bytes.
constexpr uint64_t kLargestPicture = 0xFFFFFF;
// Before a pass starts again when the last one showed nothing or took no time at all, so that
// a still picture or a GIF without a drawable frame does not keep a processor busy.
constexpr int kIdlePassPauseMs = 100;
constexpr int kSleepSliceMs = 10;

bool stop_requested(const PictureState& page) {
    return page.m_bStopGif.load() != 0 || g_exitRequested.load() != 0;
}

// Sleeps in short slices so that a stop request or the program's end is seen at once, even
// during a delay of minutes.
void sleep_until_unless_stopped(const PictureState& page, FrameClock::time_point until) {
    while (!stop_requested(page)) {
        const auto now = FrameClock::now();
        if (now >= until) return;
        std::this_thread::sleep_for(
            std::min<FrameClock::duration>(until - now, std::chrono::milliseconds(kSleepSliceMs)));
    }
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& data, PictureRefusal& reason) {
    PictureFile f = open_picture_file(path, PictureKind::kGif, reason);
    if (!f.is_open()) return false;
    if (f.size() > kLargestPicture) {
        reason.kind = RefusalKind::kTooLarge;
        reason.number = f.size();
        return false;
    }
    std::string error;
    if (!f.read_all(data, error)) {
        reason.kind = RefusalKind::kCannotRead;
        reason.file = path;
        reason.system = error;
        return false;
    }
    return true;
}

// Draws the next frame under the canvas lock; a pass starts on white in the same hold, so a
// reader never sees the white canvas between two passes. The frame callback gets a copy.
int draw_next_frame(PictureState& page, GifRenderer& renderer, const std::vector<uint8_t>* restart,
                    uint16_t& delay, PictureCanvas& frame) {
    std::lock_guard<std::mutex> lock(page.m_canvasLock);
    if (restart != nullptr) {
        page.m_pCanvas->clear_white();
        renderer.read_header(restart->data(), restart->size());
    }
    if (renderer.next_frame(0, 0, delay) != 0) return 1;
    frame = *page.m_pCanvas;
    return 0;
}

// One pass over the file; gives the sum of the delays shown, or -1 when no frame was drawn.
// `due` is when the next frame should appear; the schedule runs on from one pass into the next.
long play_once(PictureState& page, GifRenderer& renderer, const std::vector<uint8_t>& data,
               PictureCanvas& frame, FrameClock::time_point& due) {
    long shown = -1;
    uint16_t delay = 0;
    const std::vector<uint8_t>* restart = &data;
    while (!stop_requested(page) && draw_next_frame(page, renderer, restart, delay, frame) == 0) {
        restart = nullptr;
        if (page.m_onFrame) page.m_onFrame(frame, delay);
        shown = (shown < 0 ? 0 : shown) + delay;
        due = next_frame_due(due, std::chrono::milliseconds(delay * 10), FrameClock::now());
        sleep_until_unless_stopped(page, due);
    }
    return shown;
}

}  // namespace

CheckedPicture check_gif_picture(const std::string& path, const PictureOptions& options) {
    CheckedPicture picture;
    ConversionResult& result = picture.result;
    result.kind = PictureKind::kGif;
    auto data = std::make_shared<std::vector<uint8_t>>();
    if (!read_whole_file(path, *data, result.refusal)) return picture;
    auto probe = std::make_unique<GifRenderer>();
    const int header = probe->read_header(data->data(), data->size());
    result.width = probe->screen_width();
    result.height = probe->screen_height();
    if (header != 0) {
        result.refusal.kind = RefusalKind::kGifHeader;
        return picture;
    }
    // A file whose first frame cannot be drawn would show nothing on the device either; it
    // must not replace the picture that "jpg.bin" holds now. A fit reads every frame anyway
    // and refuses a GIF without one, so a fitted GIF is only probed when its fit fails
    // otherwise, the first frame's refusal coming first as for any GIF.
    auto first = std::make_unique<PictureCanvas>();
    probe->set_canvas(first.get());
    uint16_t delay = 0;
    const bool fitting = options.gifFit && gif_larger_than_screen(result.width, result.height);
    if (!fitting && probe->next_frame(0, 0, delay) != 0) {
        result.refusal.kind = RefusalKind::kGifNoFrame;
        return picture;
    }
    if (fitting) {
        // From here on the fitted copy is the picture: "jpg.bin" receives it and the preview
        // plays it, so that both show what the device will.
        auto fitted = std::make_shared<std::vector<uint8_t>>();
        if (!fit_gif(*data, options, *fitted, result.refusal)) {
            if (result.refusal.kind != RefusalKind::kGifNoFrame &&
                probe->next_frame(0, 0, delay) != 0) {
                result.refusal = PictureRefusal{};
                result.refusal.kind = RefusalKind::kGifNoFrame;
            }
            return picture;
        }
        data = std::move(fitted);
        first->clear_white();
        if (probe->read_header(data->data(), data->size()) != 0 ||
            probe->next_frame(0, 0, delay) != 0) {
            result.refusal.kind = RefusalKind::kGifNoFrame;
            return picture;
        }
    }
    picture.canvas = std::move(first);
    picture.gif = std::move(data);
    result.ok = true;
    return picture;
}

bool start_gif_animation(PictureState& page, const CheckedPicture& picture, const std::string& path,
                         PictureRefusal& why) {
    page.m_strGifPath = path;
    page.m_gifData = picture.gif;
    try {
        page.m_pGifThread = std::thread([&page] { gif_animation_thread(page); });
    } catch (const std::system_error& e) {
        why.kind = RefusalKind::kAnimationFailed;
        why.system = e.what();
        return false;
    }
    return true;
}

void stop_gif_picture(PictureState& page) {
    if (!page.m_pGifThread.joinable()) return;
    page.m_bStopGif.store(1);
    page.m_pGifThread.join();
    page.m_bStopGif.store(0);
}

int gif_animation_thread(PictureState& page) {
    const std::shared_ptr<const std::vector<uint8_t>> data = page.m_gifData;
    if (data) {
        auto renderer = std::make_unique<GifRenderer>();
        auto frame = std::make_unique<PictureCanvas>();
        renderer->set_canvas(page.m_pCanvas.get());
        FrameClock::time_point due = FrameClock::now();
        while (!stop_requested(page)) {
            if (play_once(page, *renderer, *data, *frame, due) <= 0) {
                sleep_until_unless_stopped(
                    page, FrameClock::now() + std::chrono::milliseconds(kIdlePassPauseMs));
                due = FrameClock::now();
            }
        }
    }
    page.m_bStopGif.store(0);
    return 0;
}

}  // namespace orvelo
