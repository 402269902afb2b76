// The colour dialog behind the picture page's background button, behind a small interface so
// that tests can answer it, as the file dialogs are.
#pragma once

#include <cstdint>
#include <optional>

class QWidget;

namespace orvelo::gui {

class ColourChooser {
public:
    virtual ~ColourChooser() = default;
    // Asks the user for a colour, starting at `current` (0x00RRGGBB): the chosen one, nothing
    // when they cancel.
    virtual std::optional<uint32_t> ChooseColour(QWidget* parent, uint32_t current) = 0;
};

// The toolkit's own colour dialog.
ColourChooser& system_colour_chooser();

}  // namespace orvelo::gui
