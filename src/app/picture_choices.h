// The picture choices the user makes on the picture page (fit, smooth, GIFs fitted to the
// screen, fit's background), as the settings keep them between runs. A crop's centre belongs
// to one picture and is not kept.
#pragma once

#include "app/settings.h"
#include "picture/picture_fit.h"

namespace orvelo {

// The names the choices are stored under.
inline constexpr const char* kSettingFit = "picture/fit";                // "stretch", "crop", "fit"
inline constexpr const char* kSettingSmooth = "picture/smooth";          // "1" or "0"
inline constexpr const char* kSettingGifFit = "picture/gifFit";          // "1" or "0"
inline constexpr const char* kSettingBackground = "picture/background";  // "RRGGBB"

// The stored choices; a value that is missing or not understood keeps its default (the
// picture stretched, as the device tool always did).
PictureOptions load_picture_options(const Settings& settings);
// Stores every kept choice of `options`. False when one could not be stored.
bool save_picture_options(Settings& settings, const PictureOptions& options);

}  // namespace orvelo
