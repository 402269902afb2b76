// The texts of the picture page and what the page model says in the status
// bar beside the status texts, in both languages; the current language chooses at the moment a
// text is set. UTF-8. The captions users of this device know are kept as they stand.
#pragma once

#include <string>

#include "app/texts/text_table.h"

namespace orvelo {

enum class PageText {
    PowerOnPicture,        // combo item 0
    PlayLoopPicture,       // combo item 1
    OpenPicture,           // 1003
    SendPicture,           // 1004
    SyncTime,              // 1005
    PictureOrTime,         // 1007
    Format,                // 1006
    PreviewName,           // the preview's accessible name
    ProgressName,          // what assistive technology calls the progress bar
    PictureRefused,        // pane 2 and the line under the preview: takes the reason in words
    WhyDeviceFailed,       // pane 1 after a failed download: why, in a few words
    WhyRefused,            //
    WhyNoReply,            //
    WhyFileUnusable,       //
    WhyStopped,            //
    NotSentNoDevice,       // a request or command that could not leave: no link is up
    SentSyncTime,          // pane 2: a one-shot command left
    SentPictureOrTime,     //
    SentFormat,            //
    SentIcons,             //
    SentBattery,           //
    FormatQuestion,        // asked before the format command, default No
    FirmwareStopQuestion,  // asked before closing during a firmware update, default No
    DeviceNoPermission,    // pane 0: the device is present but may not be opened
    kCount
};

std::string page_text(PageText id);
// The same in a given language: for what must hold in both (the pages' captions).
std::string page_text(PageText id, Language language);
// A text that takes words (PictureRefused): `words` where the text says {0}.
std::string page_text(PageText id, const std::string& words);

}  // namespace orvelo
