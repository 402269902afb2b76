// Renders every window and dialog of orvelo to PNG files for review, in both languages:
//   orvelo-screenshots [folder [picture]]   (default: screenshots/; with a JPEG or GIF, the
//                                            picture page is shown once more holding it)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "app/status_texts.h"
#include "gui/about_dlg.h"
#include "gui/corvelo_dlg.h"
#include "gui/gui_texts.h"
#include "gui/picture_page.h"
#include "gui/qt_ui_dispatcher.h"
#include "platform/process_flags.h"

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
    using namespace orvelo;
    QApplication app(argc, argv);
    const QString folder = QDir().absoluteFilePath(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                                            : QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    QtUiDispatcher dispatcher;
    bool ok = true;
    for (bool chinese : {false, true}) {
        const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
        // The first window's shutdown raised the process's exit flag; this one starts afresh.
        g_exitRequested = 0;
        GuiOptions options;
        options.chinese = chinese;
        options.testPage = true;
        CorveloDlg dlg(options);
        dlg.SetPaneText(kStatusPaneLink, text(Text::DeviceConnected));
        dlg.SetPaneText(kStatusPaneTransfer, text(Text::PictureRunning, 42));
        dlg.SetProgress(42);
        ok &= save(dlg, folder, "main-window-" + lang);
        if (argc > 2) {
            // "jpg.bin" goes to a throw-away folder, not to wherever this was started.
            QTemporaryDir scratch;
            const QString previous = QDir::currentPath();
            QDir::setCurrent(scratch.path());
            if (dlg.picturePage()->OpenPicture(QString::fromLocal8Bit(argv[2]))) {
                QThread::msleep(150);  // a GIF: let its first frames arrive
                QApplication::processEvents();
                ok &= save(dlg, folder, "picture-page-" + lang);
            }
            dlg.picturePage()->StopAnimation();
            QDir::setCurrent(previous);
        }
        // A download that failed: the result in pane 2, the reason in pane 1.
        dlg.SetPaneText(kStatusPaneTransfer, text(Text::PictureFail));
        dlg.OnTransferEnded(TransferEnd{kTransferPicture, TransferOutcome::NoReply, 1});
        dlg.SetProgress(100);
        ok &= save(dlg, folder, "main-window-failed-" + lang);
        // A refused picture, refused by the page itself so that pane 2 shows its real words: a
        // GIF named .jpg, which is also longer than a pane.
        {
            QTemporaryDir scratch;
            const QString previous = QDir::currentPath();
            QDir::setCurrent(scratch.path());
            QFile gif(scratch.filePath("holiday.jpg"));
            if (gif.open(QIODevice::WriteOnly))
                gif.write("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
            gif.close();
            dlg.picturePage()->OpenPicture(gif.fileName());
            QApplication::processEvents();
            QDir::setCurrent(previous);
        }
        // Wide enough for the whole reason, which a narrower window shortens in the pane.
        const QSize size = dlg.size();
        dlg.resize(1700, size.height());
        ok &= save(dlg, folder, "main-window-refused-" + lang);
        dlg.resize(size);
        dlg.findChild<QTabWidget*>()->setCurrentIndex(1);
        ok &= save(dlg, folder, "test-page-" + lang);
        dlg.findChild<QTabWidget*>()->setCurrentIndex(0);
        // As the menu opens it, with two ports present.
        dlg.firmwareDlg()->m_comNames[0] = QStringLiteral("ttyUSB0 (CP2102 USB to UART)");
        dlg.firmwareDlg()->m_comNames[1] = QStringLiteral("ttyACM0");
        dlg.firmwareDlg()->m_comNames[2].clear();
        ok &= save(*dlg.firmwareDlg(), folder, "firmware-dialog-" + lang);
        dlg.firmwareDlg()->hide();
        CAboutDlg about(&dlg);
        ok &= save(about, folder, "about-" + lang);
        about.hide();
        // The offer of the udev rule, as a device without permission brings it up.
        QMessageBox box(QMessageBox::Information,
                        QString::fromStdString(gui_text(GuiText::UdevFixTitle)),
                        udev_fix_text("/dev/hidraw3", "Permission denied"), QMessageBox::Ok, &dlg);
        ok &= save(box, folder, "udev-fix-" + lang);
        box.hide();
        dlg.ShutDown();
    }
    dispatcher.Shutdown();
    return ok ? 0 : 1;
}
