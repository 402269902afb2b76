// The one sequence of every front end: check the picture, write "jpg.bin", then show it.
#include "picture/picture_conversion.h"

#include <cstdio>

#include "picture/conversion_steps.h"
#include "picture/jpeg/jpeg_encoder.h"
#include "platform/file/atomic_file.h"
#include "platform/file/file.h"

namespace orvelo {

namespace {

// Step 3: the earlier animation has ended (its thread joined) before the canvas changes, so
// the canvas has one writer at a time.
void show_picture(PictureState& page, const CheckedPicture& picture, const std::string& path,
                  ConversionResult& result) {
    // Stopping comes first for both kinds of picture: a GIF thread still running could otherwise
    // draw its next frame over the new JPEG.
    stop_gif_picture(page);
    if (picture.gif) {
        // At this point the output file already holds the GIF, so a failed start only turns ok to
        // false and puts the reason in the refusal.
        if (!start_gif_animation(page, picture, path, result.refusal)) result.ok = false;
        return;
    }
    // snapshot() takes the same mutex, so a reader gets the old picture or the new one, never a
    // mix of both.
    std::lock_guard<std::mutex> lock(page.m_canvasLock);
    *page.m_pCanvas = *picture.canvas;
}

}  // namespace

ConversionResult convert_picture(PictureState& page, const std::string& path,
                                 const std::string& outputPath, const PictureOptions& options) {
    const CheckedPicture picture = check_picture(path, options);
    // Copied out because picture is const and still needed below; the size and sampling found by
    // the check stay in the result even when a later step fails.
    ConversionResult result = picture.result;
    if (!result.ok) return result;
    const AtomicWriteFn write = [&picture](std::FILE* file, std::string& why) {
        return write_picture_file(picture, file, why);
    };
    if (!replace_file_atomically(outputPath, write, result.refusal.output)) {
        result.ok = false;
        // replace_file_atomically fills only refusal.output; this kind is what makes refusal_words
        // look there.
        result.refusal.kind = RefusalKind::kCannotWrite;
        return result;
    }
    show_picture(page, picture, path, result);
    return result;
}

CheckedPicture check_picture(const std::string& path, const PictureOptions& options) {
    switch (picture_kind(path)) {
        case PictureKind::kJpeg:
            return check_jpeg_picture(path, options);
        case PictureKind::kGif:
            return check_gif_picture(path, options);
        case PictureKind::kOther:
            break;
    }
    CheckedPicture refused;
    // open_picture_file gives back a closed reader for kOther, so ok is false here, and canvas and
    // gif stay null.
    refused.result = classify_picture(path);
    return refused;
}

ConversionResult classify_picture(const std::string& path) {
    ConversionResult result;
    result.kind = picture_kind(path);
    result.ok = open_picture_file(path, result.kind, result.refusal).is_open();
    return result;
}

bool write_picture_file(const CheckedPicture& picture, std::FILE* file, std::string& error) {
    // A null gif means a JPEG, whose canvas is dereferenced unchecked: pass only a picture whose
    // result is ok.
    if (!picture.gif) return encode_canvas_jpeg_stream(file, *picture.canvas, error);
    const std::vector<uint8_t>& bytes = *picture.gif;
    if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size())
        return true;
    error = last_error_text();
    return false;
}

PictureState::PictureState(FrameFn onFrame)
    : m_pCanvas(std::make_unique<PictureCanvas>()), m_onFrame(std::move(onFrame)) {}

PictureState::~PictureState() {
    // Runs before the members are destroyed, while the canvas, mutex and callback the thread uses
    // still exist; destroying a joinable std::thread would end the program.
    stop_gif_picture(*this);
}

PictureCanvas PictureState::snapshot() const {
    std::lock_guard<std::mutex> lock(m_canvasLock);
    return *m_pCanvas;
}

}  // namespace orvelo
