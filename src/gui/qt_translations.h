// Qt's own dialogs (the file dialog, the message boxes' buttons) in the window's language.
#pragma once

namespace orvelo {

// In Chinese: installs Qt's own Chinese translations, from where Qt keeps its translations
// (Debian: the qt6-translations-l10n package). True when they were found and installed; in
// English, or without them, Qt's dialogs stay English.
bool install_qt_translations(bool chinese);

}  // namespace orvelo
