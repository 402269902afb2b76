// A reference for the GIF renderer: giflib decodes the file, and the frames are composited
// onto a white 160 x 128 canvas by the device's rules (one shared colour table, no disposal,
// transparent index and delay carried over, clipping, a bad index ends the animation).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_canvas.h"

namespace orvelo::test {

struct ReferenceFrame {
    PictureCanvas canvas;
    uint16_t delay = 0;
};

struct ReferenceAnimation {
    bool giflibOk = false;  // giflib read the whole file
    std::vector<ReferenceFrame> frames;
};

ReferenceAnimation giflib_reference(const std::string& path);

}  // namespace orvelo::test
