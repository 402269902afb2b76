/*
 * Runs the open-file dialog and builds the name filters for it. A filter starts as a plain
 * extension array, becomes a string list in extension_list, and case_blind_filter then joins one
 * case_blind_pattern per extension behind the label. The chooser itself keeps no state: each
 * question gets a fresh dialog, set up by configure_open_dialog.
 */
#include "gui/file_chooser.h"

#include <QFileDialog>

#include "app/texts/window_texts.h"

namespace orvelo::gui {

namespace {

class SystemFileChooser : public FileChooser {
public:
    QString ChooseFileToOpen(QWidget* parent, const QStringList& filters) override {
        QFileDialog dialog(parent);
        configure_open_dialog(dialog, filters);
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList chosen = dialog.selectedFiles();
        // first() must not be called on an empty list, so an empty selection is answered like a
        // cancel.
        return chosen.isEmpty() ? QString() : chosen.first();
    }
};

}  // namespace

void configure_open_dialog(QFileDialog& dialog, const QStringList& filters) {
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The label already names the extensions; the [jJ]-style patterns would only confuse.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(filters);
}

FileChooser& system_file_chooser() {
    static SystemFileChooser chooser;
    return chooser;
}

QString case_blind_pattern(const QString& extension) {
    QString pattern = QStringLiteral("*.");
    for (const QChar c : extension) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        // A character without case, such as a digit, goes in bare: "mp3" gives "*.[mM][pP]3".
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        }
    }
    return pattern;
}

// Patterns are separated by spaces: label "Area" with "lin" and "img" gives "Area (*.[lL][iI][nN]
// *.[iI][mM][gG])".
QString case_blind_filter(const QString& label, const QStringList& extensions) {
    QStringList patterns;
    for (const QString& ext : extensions) patterns << case_blind_pattern(ext);
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace {

// N is deduced from the array itself, so a longer or shorter table needs no change here; a plain
// pointer would not compile.
template <size_t N>
QStringList extension_list(const char* const (&extensions)[N]) {
    QStringList list;
    for (const char* ext : extensions) list << QString::fromLatin1(ext);
    return list;
}

}  // namespace

QStringList picture_file_filters() {
    return {case_blind_filter(QString::fromStdString(window_text(WindowText::PictureFilter)),
                              extension_list(kPictureExtensions))};
}

QStringList firmware_file_filters() {
    return {case_blind_filter(QString::fromStdString(window_text(WindowText::FirmwareFilter)),
                              extension_list(kFirmwareExtensions))};
}

}  // namespace orvelo::gui
