// The words of the page (the browser front end) that the windows do not have: its tabs, its
// buttons that ask the browser for a device, its dialogs' buttons, and what it says in a
// browser without WebHID or Web Serial. The page takes them, like every other text, from the
// core in the run's language.
#pragma once

#include <string>

#include "app/texts/text_table.h"

namespace orvelo {

enum class WebText {
    PictureTab,     // the picture page's tab (the windows show a picture there)
    Language,       // the language switch's label
    Yes,            // a question's buttons
    No,             //
    Ok,             // a message's button
    Close,          // a dialog's close button
    ConnectHid,     // asks the browser for the device (WebHID)
    ConnectSerial,  // asks the browser for a serial port (Web Serial)
    Simulate,       // opens the page again with the simulated device
    NoHid,          // instead of ConnectHid in a browser without WebHID
    NoSerial,       // instead of ConnectSerial in a browser without Web Serial
    kCount
};

std::string web_text(WebText id, Language language);

}  // namespace orvelo
