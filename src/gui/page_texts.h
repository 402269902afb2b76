// The texts the pages and the firmware dialog set when they open, in both languages;
// g_isChinese chooses at the moment a text is set. The templates' own captions stay Chinese.
#pragma once

#include <QString>

namespace orvelo::gui {

enum class PageText {
    PowerOnPicture,    // combo item 0
    PlayLoopPicture,   // combo item 1
    OpenPicture,       // 1003
    SendPicture,       // 1004
    SyncTime,          // 1005
    PictureOrTime,     // 1007
    Format,            // 1006
    PortGroup,         // firmware dialog 1007
    OpenFirmware,      // firmware dialog 1005
    SendFirmware,      // firmware dialog 1006
    NoFirmwareChosen,  // the line that names the chosen firmware file
    FirmwarePathTooLong,
    NotAPictureName,  // an extension the page does not take
    PreviewName,      // the preview's accessible name
};

QString page_text(PageText id);

}  // namespace orvelo::gui
