// The status bar's texts, the menu's and the tab's, in both languages; the current language
// chooses at the moment a text is set. UTF-8.
#pragma once

#include <string>

namespace orvelo {

enum class Text {
    PortClosedAtStart,  // pane 0 at start-up
    PortOpen,
    PortError,
    PortErrorBecause,  // the message box: takes the system's reason
    PortClosed,
    DeviceConnected,
    DeviceDisconnected,
    FirmwareStarted,
    FirmwareRunning,  // takes a percentage
    FirmwareOk,
    FirmwareFail,
    PictureStarted,
    PictureRunning,  // takes a percentage
    PictureOk,
    PictureFail,
    MenuUpdate,
    TabPicture,
    kCount
};

std::string text(Text id);
// The running texts with the percentage as %02d followed by a percent sign.
std::string text(Text id, int percent);
// A text that takes words (PortErrorBecause): `words` where the text says {0}.
std::string text(Text id, const std::string& words);

}  // namespace orvelo
