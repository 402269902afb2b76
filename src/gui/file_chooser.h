// The open-file dialogs of the pages, behind a small interface so that tests can answer them.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace orvelo::gui {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Asks the user for an existing file; an empty string when they cancel. `filters` are Qt
    // name filters, the first one selected.
    virtual QString ChooseFileToOpen(QWidget* parent, const QStringList& filters) = 0;
};

// The toolkit's own file dialog.
FileChooser& system_file_chooser();

// Sets up an open-file dialog as system_file_chooser shows it.
void configure_open_dialog(QFileDialog& dialog, const QStringList& filters);

// A name filter that finds the extensions in any letter case: Qt's filters (and the desktop's
// dialogs behind them) compare case-sensitively on Linux, and cameras write ".JPG". The text
// the user reads is `label`; the patterns follow it in parentheses, as Qt expects.
QString case_blind_filter(const QString& label, const QStringList& extensions);

// The pattern "*.ext" with every letter as a [xX] class.
QString case_blind_pattern(const QString& extension);

// The picture page's filter: JPEG (also ".jpeg") and GIF.
QStringList picture_file_filters();
// The firmware dialog's filter "Area(*.lin;*.img)".
QStringList firmware_file_filters();

}  // namespace orvelo::gui
