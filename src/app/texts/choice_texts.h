// The texts of the picture choices on the picture page (how the picture is fitted to the
// screen, fit's background, "smooth", a GIF fitted to the screen) and of the simulated device's
// screen beside the page, in both languages; the current language chooses at the moment a text is
// set.
#pragma once

#include <string>

#include "app/texts/text_table.h"
#include "picture/picture_fit.h"

namespace orvelo {

enum class ChoiceText {
    FitLabel,          // before the fit choice
    FitName,           // the fit choice's accessible name
    Smooth,            // the "smooth" check box
    GifFit,            // "fit to screen", on the GIF line
    CropHint,          // the preview's description in crop mode
    DeviceScreen,      // the label over the simulated device's screen
    DeviceScreenName,  // its accessible name
    BackgroundName,    // the colour button of fit's background: its accessible name and tip
    kCount
};

std::string choice_text(ChoiceText id);
// The same in a given language: for what must hold in both (the pages' captions).
std::string choice_text(ChoiceText id, Language language);
// The fit choice's item for `mode`, as the choice boxes list kFitModes; empty for a value
// that is not a mode.
std::string fit_mode_text(FitMode mode);

}  // namespace orvelo
