// Texts that only the window sets, in both languages; g_isChinese chooses at the moment a text
// is set, as for the hub's status texts. UTF-8.
#pragma once

#include <QString>
#include <string>

#include "app/texts/text_table.h"
#include "platform/file/output_failure.h"

namespace orvelo {

enum class GuiText {
    HelpMenu,
    AboutItem,           // the About box's menu item, as the template's string gives it
    DeviceNoPermission,  // pane 0: the device is present but may not be opened
    UdevFixTitle,
    UdevFix,          // takes the device path, the system's reason and the commands
    UdevApply,        // as UdevFix with the installed rule's path before the commands
    PictureRefused,   // pane 2: takes the reason in words
    TestTab,          // the test page's tab, shown only with --test-page
    WhyDeviceFailed,  // pane 1 after a failed download: why, in a few words
    WhyRefused,
    WhyNoReply,
    WhyFileUnusable,
    WhyStopped,
    FirmwareNoLink,  // pane 2: a firmware request with neither link up
    CommandNoLink,   // pane 2: a one-shot command whose frame did not leave
    ProgressName,    // what assistive technology calls the progress bar
};

std::string gui_text(GuiText id);

// The language g_isChinese chooses now, for texts worded outside the window (a picture's
// refusal).
Language ui_language();

// The offer of the udev rule to a device at `path` that refused this user for `reason`:
// install the rule, or apply the one installed (the commands one per line).
QString udev_fix_text(const QString& path, const QString& reason);

}  // namespace orvelo
