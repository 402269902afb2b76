// Turns the picture the user opens into the device's picture file "jpg.bin" and keeps the
// 160 x 128 preview canvas up to date: a JPEG is stretched to 160 x 128 and encoded again, a GIF
// is copied unchanged and its animation plays on the canvas from a thread of its own. One
// sequence (convert_picture) for every front end.
//
// "jpg.bin" is only ever replaced as a whole: a conversion that fails at any step leaves the
// earlier file, the canvas and a playing animation as they were.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture/picture_canvas.h"
#include "picture/picture_file.h"
#include "picture/picture_fit.h"
#include "picture/picture_refusal.h"

namespace orvelo {

// The device's picture file, named relative to the current folder.
inline constexpr const char* kPictureFileName = "jpg.bin";

struct ConversionResult {
    bool ok = false;
    PictureRefusal refusal;  // why not, when !ok; conversion_reason() words it for orvelo-cli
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

// A picture read and checked, nothing written yet and nothing shown: the first step of
// convert_picture, and all of it that a front end needs to say whether a picture will do.
struct CheckedPicture {
    ConversionResult result;
    // The 160 x 128 picture the preview shows first: the JPEG resampled, or the GIF's first
    // frame. Null when the picture is refused.
    std::unique_ptr<PictureCanvas> canvas;
    // GIF: the file itself, which "jpg.bin" receives unchanged and the animation plays. Null
    // for a JPEG and for a refused picture.
    std::shared_ptr<const std::vector<uint8_t>> gif;
};

// What the picture page, orvelo-cli and every other front end do with the file the user opens,
// in this order, so that a refused picture or a failed write changes nothing:
//   1. check_picture: the name's extension chooses the JPEG or the GIF path; the picture is
//      read and checked (a JPEG decoded and resampled to 160 x 128 as `options` say, a GIF's
//      header and first frame drawn; at most the 16 MiB a download can carry). The default
//      options stretch a JPEG with the bilinear and leave a GIF as it is.
//   2. `outputPath` ("jpg.bin") is replaced as a whole by write_picture_file.
//   3. Only then does a running animation stop; the canvas takes the JPEG, or the GIF's
//      animation starts on a white canvas.
// Until step 3, "jpg.bin", the canvas and a playing animation stay as they were. The result
// says why not when !ok (kAnimationFailed: "jpg.bin" holds the GIF but its animation could
// not start).
ConversionResult convert_picture(PictureState& page, const std::string& path,
                                 const std::string& outputPath = kPictureFileName,
                                 const PictureOptions& options = {});

// Step 1 of convert_picture. Memory grows with a JPEG's width only, never with its height.
CheckedPicture check_picture(const std::string& path, const PictureOptions& options = {});

// The first decision of check_picture, without reading the picture through: the path the
// name chooses (`kind`), a regular file (never waiting on a FIFO), and content of the kind the
// name says. ok when the picture goes on down its path.
ConversionResult classify_picture(const std::string& path);

// The content of the device's picture file for a checked picture, written into `file`: the
// canvas as a baseline JPEG of quality 80, or the GIF byte for byte. An AtomicWriteFn, for
// callers that write it somewhere else than a file of their own (standard output).
bool write_picture_file(const CheckedPicture& picture, std::FILE* file, std::string& error);

// Asks a running animation to end and waits for its thread. Never call it from m_onFrame.
void stop_gif_picture(PictureState& page);

}  // namespace orvelo
