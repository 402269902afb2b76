/*
 * Runs a modal colour dialog on a packed 0x00RRGGBB value and returns the pick in that packing, or
 * nothing on cancel.
 */
#include "gui/colour_chooser.h"

#include <QColorDialog>

namespace orvelo::gui {

namespace {

class SystemColourChooser : public ColourChooser {
public:
    std::optional<uint32_t> ChooseColour(QWidget* parent, uint32_t current) override {
        QColorDialog dialog(QColor::fromRgb(current & 0xFFFFFF), parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        // rgb() carries alpha on top: opaque red 0xFFFF0000 leaves as 0x00FF0000.
        return static_cast<uint32_t>(dialog.selectedColor().rgb() & 0xFFFFFF);
    }
};

}  // namespace

ColourChooser& system_colour_chooser() {
    static SystemColourChooser chooser;
    return chooser;
}

}  // namespace orvelo::gui
