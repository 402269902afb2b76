// The texts of the port and firmware dialog, in both languages; the current language chooses at
// the moment a text is set. UTF-8. The dialog's title is the menu item's (Text::MenuUpdate);
// the port label and the firmware group keep the template's captions in every language.
#pragma once

#include <string>

namespace orvelo {

enum class FirmwareText {
    PortGroup,         // 1007
    OpenFirmware,      // 1005
    SendFirmware,      // 1006
    NoFirmwareChosen,  // the line that names the chosen file, before a choice
    NotFirmware,       // the note line: a file that is not firmware; takes its name
    PathTooLong,       // the note line: a path that the request cannot carry
    SendWithoutFile,   // the note line: "send" before a choice; takes the open button's caption
    // The template's captions, which the windows keep in every language (their templates hold
    // them); the page, which has no template, takes them from here.
    PortLabel,      // 1002
    OpenPort,       // 1003
    ClosePort,      // 1004
    FirmwareGroup,  // 1008
    kCount
};

std::string firmware_text(FirmwareText id);
// A text that takes words: `words` where the text says {0}.
std::string firmware_text(FirmwareText id, const std::string& words);

}  // namespace orvelo
