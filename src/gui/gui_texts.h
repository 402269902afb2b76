// Texts that only the Qt window sets (its help menu, the udev offer), in both languages through
// the same table type as every other text (those both windows set are in app/texts); the current
// language chooses at the moment a text is set. UTF-8.
#pragma once

#include <QString>
#include <string>

namespace orvelo {

enum class GuiText {
    HelpMenu,
    UdevFixTitle,
    UdevFix,    // takes the device path, the system's reason and the commands
    UdevApply,  // as UdevFix with the installed rule's path before the commands
    kCount
};

std::string gui_text(GuiText id);

// The offer of the udev rule to a device at `path` that refused this user for `reason`:
// install the rule, or apply the one installed (the commands one per line).
QString udev_fix_text(const QString& path, const QString& reason);

}  // namespace orvelo

namespace orvelo {

// The program's UTF-8 texts as Qt takes them.
inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace orvelo
