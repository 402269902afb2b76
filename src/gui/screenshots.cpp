// Renders every window and dialog of orvelo to PNG files for review, in both languages:
//   orvelo-screenshots [folder]          (default: screenshots/)
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "app/status_texts.h"
#include "gui/about_dlg.h"
#include "gui/corvelo_dlg.h"
#include "gui/qt_ui_dispatcher.h"

namespace {

bool save(QWidget& w, const QString& folder, const QString& name) {
    w.show();
    QApplication::processEvents();
    const QString path = folder + "/" + name + ".png";
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    orvelo::QtUiDispatcher dispatcher;
    bool ok = true;
    for (bool chinese : {false, true}) {
        const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
        orvelo::GuiOptions options;
        options.chinese = chinese;
        options.testPage = true;
        orvelo::CorveloDlg dlg(options);
        dlg.SetPaneText(2, orvelo::text(orvelo::Text::PictureRunning, 42));
        dlg.SetProgress(42);
        ok &= save(dlg, folder, "main-window-" + lang);
        dlg.findChild<QTabWidget*>()->setCurrentIndex(1);
        ok &= save(dlg, folder, "test-page-" + lang);
        dlg.findChild<QTabWidget*>()->setCurrentIndex(0);
        ok &= save(*dlg.firmwareDlg(), folder, "firmware-dialog-" + lang);
        dlg.firmwareDlg()->hide();
        orvelo::CAboutDlg about(&dlg);
        ok &= save(about, folder, "about-" + lang);
        dlg.ShutDown();
    }
    dispatcher.Shutdown();
    return ok ? 0 : 1;
}
