// The steps of convert_picture that belong to one path each, for picture_conversion.cpp.
#pragma once

#include <string>

#include "picture/picture_conversion.h"

namespace orvelo {

// The JPEG path's check: decoded and resampled into its place on the 160 x 128 canvas band by
// band, as `options` say (jpeg_canvas.cpp).
CheckedPicture check_jpeg_picture(const std::string& path, const PictureOptions& options);

// The GIF path's check: the whole file read, its header and first frame drawn
// (gif/gif_animation.cpp).
CheckedPicture check_gif_picture(const std::string& path, const PictureOptions& options);

// Starts the animation of a checked GIF once the earlier one has ended; false, with `why`
// filled, when its thread cannot start.
bool start_gif_animation(PictureState& page, const CheckedPicture& picture, const std::string& path,
                         PictureRefusal& why);

// The animation thread: plays m_gifData over and over onto the canvas. Returns 0.
int gif_animation_thread(PictureState& page);

}  // namespace orvelo
