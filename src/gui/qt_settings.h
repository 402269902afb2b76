// The settings of the Qt window: Qt's own store (on Linux an INI file under
// ~/.config/orvelo/), behind the small settings interface the page model reads and writes.
#pragma once

#include <QSettings>
#include <QString>

#include "app/settings.h"

namespace orvelo::gui {

class QtSettings : public Settings {
public:
    // The user's settings of orvelo.
    QtSettings();
    // An INI file of its own (tests).
    explicit QtSettings(const QString& iniPath);

    std::optional<std::string> Read(const std::string& name) const override;
    bool Write(const std::string& name, const std::string& value) override;

private:
    mutable QSettings m_settings;
};

}  // namespace orvelo::gui
