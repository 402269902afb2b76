// The colour dialog behind the picture page's background button, behind an interface so that
// tests can answer it, as the file dialogs are.
#pragma once

#include <cstdint>
#include <optional>

#include "win32/win32_common.h"

namespace orvelo::win32 {

class ColourChooser {
public:
    virtual ~ColourChooser() = default;
    // Asks the user for a colour, starting at `current` (0x00RRGGBB): the chosen one, nothing
    // when they cancel.
    virtual std::optional<uint32_t> ChooseColour(HWND owner, uint32_t current) = 0;
};

// The system's colour dialog (ChooseColorW).
ColourChooser& system_colour_chooser();

// 0x00RRGGBB and the system's COLORREF (0x00BBGGRR), each way.
COLORREF colour_ref(uint32_t rgb);
uint32_t rgb_of(COLORREF colour);

}  // namespace orvelo::win32
