// Texts that only the Qt window sets (its help menu), in both languages through
// the same table type as every other text (those both windows set are in app/texts); the current
// language chooses at the moment a text is set. UTF-8.
#pragma once

#include <QString>
#include <string>

namespace orvelo {

enum class GuiText { HelpMenu, kCount };

std::string gui_text(GuiText id);

}  // namespace orvelo

namespace orvelo {

// The program's UTF-8 texts as Qt takes them.
inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace orvelo
