// Qt's own dialogs (the file dialog, the message boxes' buttons) in the window's language.
#pragma once

class QTranslator;

namespace orvelo {

// In Chinese: installs Qt's own Chinese translations, from where Qt keeps its translations
// (Debian: the qt6-translations-l10n package), and gives them (owned by the application;
// deleting them uninstalls them). Null in English, or without them: Qt's dialogs stay English.
QTranslator* install_qt_translations(bool chinese);

}  // namespace orvelo
