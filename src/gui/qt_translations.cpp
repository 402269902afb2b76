#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvelo {

QTranslator* install_qt_translations(bool chinese) {
    if (!chinese) return nullptr;
    // Lives as long as the application: Qt keeps using an installed translator.
    auto* qtbase = new QTranslator(QCoreApplication::instance());
    if (!qtbase->load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtbase;
        return nullptr;
    }
    QCoreApplication::installTranslator(qtbase);
    return qtbase;
}

}  // namespace orvelo
