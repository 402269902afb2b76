/*
 * Runs the system's colour dialog, turning the caller's 0x00RRGGBB into a COLORREF on the way in
 * and back on the way out. A single chooser is made on first use and shared by later callers.
 */
#include "win32/colour_dialog.h"

#include <commdlg.h>

#include <array>

namespace orvelo::win32 {

namespace {

class SystemColourChooser : public ColourChooser {
public:
    std::optional<uint32_t> ChooseColour(HWND owner, uint32_t current) override {
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = owner;
        cc.rgbResult = colour_ref(current);
        // The dialog's own "custom colours" stay for as long as the program runs.
        cc.lpCustColors = m_custom.data();
        cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
        // False covers a failure of the dialog as well as Cancel.
        if (!ChooseColorW(&cc)) return std::nullopt;
        return rgb_of(cc.rgbResult);
    }

private:
    std::array<COLORREF, 16> m_custom = [] {
        std::array<COLORREF, 16> white{};
        white.fill(RGB(255, 255, 255));
        return white;
    }();
};

}  // namespace

ColourChooser& system_colour_chooser() {
    static SystemColourChooser chooser;
    return chooser;
}

COLORREF colour_ref(uint32_t rgb) {
    // For 0x00112233 the parts are 0x11, 0x22 and 0x33, and the result is 0x00332211.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

uint32_t rgb_of(COLORREF colour) {
    return static_cast<uint32_t>(GetRValue(colour)) << 16 |
           static_cast<uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
}

}  // namespace orvelo::win32
