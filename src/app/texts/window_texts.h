// Texts of the windows beyond the page and the status bar: the About box, the test page's tab
// and the open-file dialogs' filters, in both languages; the current language chooses at the
// moment a text is set. UTF-8.
#pragma once

#include <string>

namespace orvelo {

enum class WindowText {
    AboutItem,       // the About box's menu item
    AboutVersion,    // takes the version
    AboutLicence,    //
    TestTab,         // the test page's tab, shown only with --test-page
    PictureFilter,   // the picture dialog's filter, as its label shows it
    FirmwareFilter,  // the firmware dialog's filter
    kCount
};

std::string window_text(WindowText id);
// A text that takes words (AboutVersion): `words` where the text says {0}.
std::string window_text(WindowText id, const std::string& words);

// The extensions each open-file dialog lists, without the dot, in lower case.
inline constexpr const char* kPictureExtensions[] = {"jpg", "jpeg", "gif"};
inline constexpr const char* kFirmwareExtensions[] = {"lin", "img"};

}  // namespace orvelo
