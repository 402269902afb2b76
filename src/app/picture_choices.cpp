/*
 * Carries the picture choices between the settings' strings and PictureOptions, each value on its
 * own, so that one bad entry leaves the others intact.
 */
#include "app/picture_choices.h"

namespace orvelo {

namespace {

// A missing value equals neither string and, like "yes" or an empty one, gives nullopt; the
// caller's value_or then keeps the default.
std::optional<bool> parse_flag(const std::optional<std::string>& value) {
    if (value == "1") return true;
    if (value == "0") return false;
    return std::nullopt;
}

}  // namespace

PictureOptions load_picture_options(const Settings& settings) {
    PictureOptions options;
    if (const auto fit = settings.Read(kSettingFit))
        options.fit = parse_fit_mode(*fit).value_or(options.fit);
    options.smooth = parse_flag(settings.Read(kSettingSmooth)).value_or(options.smooth);
    options.gifFit = parse_flag(settings.Read(kSettingGifFit)).value_or(options.gifFit);
    if (const auto background = settings.Read(kSettingBackground))
        options.background = parse_background(*background).value_or(options.background);
    return options;
}

bool save_picture_options(Settings& settings, const PictureOptions& options) {
    bool ok = settings.Write(kSettingFit, std::string(fit_mode_name(options.fit)));
    // With &= the right side runs even when ok is already false, so a failed write does not keep
    // the later ones from being tried.
    ok &= settings.Write(kSettingSmooth, options.smooth ? "1" : "0");
    ok &= settings.Write(kSettingGifFit, options.gifFit ? "1" : "0");
    ok &= settings.Write(kSettingBackground, format_background(options.background));
    return ok;
}

}  // namespace orvelo
