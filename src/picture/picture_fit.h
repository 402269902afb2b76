// How a picture of any shape becomes the 160 x 128 the device shows: the fit mode chooses the
// part of the picture that shows and the part of the screen it fills, and "smooth" chooses
// how it is resampled. One set of options for every front end, the settings and orvelo-cli.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "picture/picture_canvas.h"

namespace orvelo {

// Every list of the modes is sized by kCount and checked when it is built, and every switch
// over them has no default: a mode added here does not compile until it has its word below,
// its place in place_picture, its texts (app/texts/choice_texts.cpp) and its help and report
// in orvelo-cli (cli/command_table.cpp, cli/cmd_convert.cpp). The choice boxes list kFitModes;
// tests/cli compares the manual page and the completion with the help.
enum class FitMode : uint8_t {
    Stretch,  // the whole picture over the whole screen, each axis on its own
    Crop,     // the screen filled, aspect kept: the part of the picture that does not fit is cut
    Fit,      // the whole picture inside, aspect kept: the rest of the screen the background
    kCount    // not a mode: how many there are
};

inline constexpr size_t kFitModeCount = static_cast<size_t>(FitMode::kCount);

// Every mode, in the enum's order: the order of the fit choice's items.
inline constexpr std::array<FitMode, kFitModeCount> kFitModes = [] {
    std::array<FitMode, kFitModeCount> modes{};
    for (size_t i = 0; i < modes.size(); ++i) modes[i] = static_cast<FitMode>(i);
    return modes;
}();

// The words orvelo-cli and the settings use, in the order of FitMode.
inline constexpr std::string_view kFitModeNames[] = {"stretch", "crop", "fit"};
static_assert(std::size(kFitModeNames) == kFitModeCount, "every fit mode needs its word");

struct PictureOptions {
    FitMode fit = FitMode::Stretch;
    uint32_t background = 0x000000;  // 0x00RRGGBB, fit's border
    bool smooth = false;             // each screen pixel the average of the picture area it covers
    // Crop's centre in source pixels; the picture's centre when empty, moved so the crop stays
    // inside the picture.
    std::optional<std::array<double, 2>> cropAt;
    bool gifFit = false;  // a GIF larger than the screen rewritten to fit it

    bool operator==(const PictureOptions&) const = default;
};

struct FitPlacement {
    double sx, sy, sw, sh;  // the source area that shows, in source pixels
    int dx, dy, dw, dh;     // the canvas rectangle it fills
};

// Where a width x height picture goes on the canvas under `options`. Every rectangle has at
// least one pixel on each side and lies inside its picture or canvas. A picture without
// pixels (width or height 0) places nothing: all zero.
FitPlacement place_picture(uint32_t width, uint32_t height, const PictureOptions& options,
                           int canvasWidth = kCanvasWidth, int canvasHeight = kCanvasHeight);

// The mode's word from kFitModeNames; empty for a value that is not a mode.
constexpr std::string_view fit_mode_name(FitMode mode) {
    const auto index = static_cast<size_t>(mode);
    return index < kFitModeCount ? kFitModeNames[index] : std::string_view();
}
std::optional<FitMode> parse_fit_mode(std::string_view name);

// "RRGGBB" in hexadecimal, six digits of either case, an optional leading '#'.
std::optional<uint32_t> parse_background(std::string_view text);
std::string format_background(uint32_t rgb);  // "RRGGBB", upper case

// "X,Y" in source pixels, each a finite number that is not negative.
std::optional<std::array<double, 2>> parse_crop_at(std::string_view text);

}  // namespace orvelo
