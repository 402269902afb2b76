/*
 * Stores named strings in a QSettings of INI format; the constructors choose the file, while Read
 * and Write convert between std::string and QString.
 */
#include "gui/qt_settings.h"

namespace orvelo::gui {

QtSettings::QtSettings()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orvelo"),
                 QStringLiteral("orvelo")) {}

QtSettings::QtSettings(const QString& iniPath) : m_settings(iniPath, QSettings::IniFormat) {}

std::optional<std::string> QtSettings::Read(const std::string& name) const {
    const QVariant value = m_settings.value(QString::fromStdString(name));
    // An invalid QVariant means that the key is absent; a stored empty string is valid and comes
    // back as a value.
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

bool QtSettings::Write(const std::string& name, const std::string& value) {
    m_settings.setValue(QString::fromStdString(name), QString::fromStdString(value));
    // Written at once: a window that is killed keeps what was chosen.
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}

}  // namespace orvelo::gui
