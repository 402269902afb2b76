// Turns the picture the user opens into the device's picture file "jpg.bin" and keeps the
// 160 x 128 preview canvas up to date: a JPEG is stretched to 160 x 128 and encoded again, a GIF
// is copied unchanged and its animation plays on the canvas from a thread of its own.
//
// "jpg.bin" is only ever replaced as a whole: a conversion that fails at any step leaves the
// earlier file, and the canvas, as they were.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture/picture_canvas.h"
#include "picture/picture_file.h"
#include "picture/picture_refusal.h"

namespace orvelo {

// The device's picture file, named relative to the current folder.
inline constexpr const char* kPictureFileName = "jpg.bin";

struct ConversionResult {
    bool ok = false;
    PictureRefusal refusal;  // why not, when !ok
    // Why not, in English words: what orvelo-cli prints.
    std::string reason() const { return refusal_words(refusal, Language::kEnglish); }
    PictureKind kind = PictureKind::kOther;  // the path the picture's name chose
    // What the picture turned out to be, as far as it was read.
    uint16_t width = 0;
    uint16_t height = 0;
    std::string sampling;          // JPEG: "greyscale", "4:4:4", "4:2:2" or "4:2:0"
    uint16_t restartInterval = 0;  // JPEG
    uint32_t poolUsed = 0;         // JPEG: bytes of the decoder's pool in use
};

// The picture page's state without any window: the canvas and the GIF animation.
class PictureState {
public:
    // Called on the animation thread with each finished frame and its delay in hundredths of a
    // second. It must return promptly and must not wait for the thread that stops the
    // animation (stopping joins the animation thread).
    using FrameFn = std::function<void(const PictureCanvas& frame, uint16_t delay)>;

    explicit PictureState(FrameFn onFrame = {});
    ~PictureState();  // stops the animation
    PictureState(const PictureState&) = delete;
    PictureState& operator=(const PictureState&) = delete;

    // A copy of the canvas as it is between two frames.
    PictureCanvas snapshot() const;

    // The canvas, white at start; the animation thread and the conversions write it under
    // m_canvasLock, one writer at a time.
    std::unique_ptr<PictureCanvas> m_pCanvas;
    mutable std::mutex m_canvasLock;
    // Stop request for the animation: set by stop_gif_picture, cleared by the thread as it ends.
    std::atomic<uint32_t> m_bStopGif{0};
    std::thread m_pGifThread;
    std::string m_strGifPath;
    std::shared_ptr<const std::vector<uint8_t>> m_gifData;  // the file the animation plays
    FrameFn m_onFrame;
};

// What the picture page does with the file the user opens: the name's extension chooses the
// JPEG path (convert_jpeg_picture) or the GIF path (start_gif_picture); any other name is
// refused with the reason (`refusal`), and nothing changes.
ConversionResult convert_picture(PictureState& page, const std::string& path,
                                 const std::string& outputPath = kPictureFileName);

// The first decision of convert_picture, without reading the picture through: the path the
// name chooses (`kind`), a regular file (never waiting on a FIFO), and content of the kind the
// name says. ok when the picture goes on down its path.
ConversionResult classify_picture(const std::string& path);

// The whole decision of convert_picture with nothing written and no animation started: ok when
// convert_picture would convert the picture.
ConversionResult check_picture(const std::string& path);

// JPEG path: decodes, stretches to 160 x 128 and writes `outputPath` as a baseline JPEG of
// quality 80; the canvas takes the new picture once the file is written. Stops a running
// animation first. Memory grows with the picture's width only, never with its height.
ConversionResult convert_jpeg_picture(PictureState& page, const std::string& path,
                                      const std::string& outputPath = kPictureFileName);

// GIF path: reads the file, refuses one whose header or first frame the renderer refuses or
// that is over the 16 MiB a download can carry, copies it byte for byte to `outputPath` and
// starts its animation. Returns at once; the animation runs until stop_gif_picture, another
// picture, or g_exitRequested.
ConversionResult start_gif_picture(PictureState& page, const std::string& path,
                                   const std::string& outputPath = kPictureFileName);

// Asks a running animation to end and waits for its thread. Never call it from m_onFrame.
void stop_gif_picture(PictureState& page);

// The animation thread: plays m_gifData over and over onto the canvas. Returns 0.
int gif_animation_thread(PictureState& page);

// The JPEG path without the page: the 160 x 128 picture in `canvas`, nothing written.
ConversionResult decode_jpeg_to_canvas(const std::string& path, PictureCanvas& canvas);

// Reads a GIF file and checks its header and first frame: the first half of the GIF path, for
// callers that play the frames themselves. On failure `refusal` says why and `data` is empty.
ConversionResult read_gif_picture(const std::string& path, std::vector<uint8_t>& data);

}  // namespace orvelo
