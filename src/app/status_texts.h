// Every text the program sets, in both languages; g_isChinese chooses at the moment a text is
// set. UTF-8.
#pragma once

#include <string>

namespace orvelo {

enum class Text {
    PortClosedAtStart,  // pane 0 at start-up
    PortOpen,
    PortError,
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
};

std::string text(Text id);
// The running texts with the percentage as %02d followed by a percent sign.
std::string text(Text id, int percent);

}  // namespace orvelo
