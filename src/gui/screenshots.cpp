// Renders every window and dialog of orvelo to PNG files for review, in both languages:
//   orvelo-screenshots [folder [picture [gif]]]
// (default: screenshots/). With a JPEG or GIF, the picture page is shown once more holding it,
// then cropped and smoothed beside the simulated device's screen; with a GIF larger than the
// screen as well, the page holding it with its line and "fit to screen".
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/hid_access.h"
#include "app/settings.h"
#include "app/test_page_requests.h"
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "gui/about_dlg.h"
#include "gui/corvelo_dlg.h"
#include "gui/gui_texts.h"
#include "gui/port_firmware_dialog.h"
#include "gui/qt_translations.h"
#include "gui/qt_ui_dispatcher.h"
#include "platform/process_flags.h"

namespace {

bool save_shown(QWidget& w, const QString& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = folder + "/" + name + ".png";
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

bool save(QWidget& w, const QString& folder, const QString& name) {
    w.show();
    return save_shown(w, folder, name);
}

// Saves the modal box that `open` brings up (a question or a message), then closes it.
bool save_modal(const QString& folder, const QString& name, const std::function<void()>& open) {
    bool ok = false;
    QTimer::singleShot(100, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ok = save_shown(*modal, folder, name);
            modal->close();
        }
    });
    open();
    return ok;
}

// Runs `fn` with a throw-away current folder: "jpg.bin" goes there, not to wherever this was
// started.
void in_scratch_folder(const std::function<void(const QTemporaryDir&)>& fn) {
    QTemporaryDir scratch;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(scratch.path());
    fn(scratch);
    QDir::setCurrent(previous);
}

// The picture choices: `picture` cropped and smoothed on the page of a window with a simulated
// device, whose screen beside it shows the same picture (as after a download); then `gif`, a
// GIF larger than the screen, with its line, as it is and fitted to the screen.
bool save_choices(orvelo::GuiOptions options, const QString& folder, const QString& lang,
                  const char* picture, const char* gif) {
    using namespace orvelo;
    bool ok = true;
    options.simulateDevice = true;
    CorveloDlg dlg(options, std::make_unique<MemorySettings>());
    PicturePageModel& model = dlg.model();
    in_scratch_folder([&](const QTemporaryDir&) {
        dlg.picturePage()->FitCombo()->setCurrentIndex(static_cast<int>(FitMode::Crop));
        dlg.picturePage()->SmoothCheck()->setChecked(true);
        if (model.OpenPicture(QFile::encodeName(QString::fromLocal8Bit(picture)).toStdString())) {
            QThread::msleep(150);
            QApplication::processEvents();
            model.OnDeviceScreen(model.CanvasSnapshot());
            QApplication::processEvents();
            ok &= save(dlg, folder, "picture-choices-device-" + lang);
            // Fitted, on a background of its own colour, which its button shows.
            dlg.picturePage()->FitCombo()->setCurrentIndex(static_cast<int>(FitMode::Fit));
            model.ChooseBackground(0x2E7D32);
            QApplication::processEvents();
            ok &= save(dlg, folder, "picture-fit-background-" + lang);
        }
        model.StopAnimation();
        if (gif != nullptr &&
            model.OpenPicture(QFile::encodeName(QString::fromLocal8Bit(gif)).toStdString())) {
            QThread::msleep(150);
            QApplication::processEvents();
            ok &= save(dlg, folder, "picture-gif-line-" + lang);
            // Fitted to the screen: the line says so.
            dlg.picturePage()->GifFitCheck()->click();
            QThread::msleep(150);
            QApplication::processEvents();
            ok &= save(dlg, folder, "picture-gif-fitted-" + lang);
        }
        model.StopAnimation();
    });
    dlg.ShutDown();
    // Its shutdown raised the process's exit flag; the window the caller goes on with runs on.
    g_exitRequested = 0;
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
        if (chinese) install_qt_translations(true);
        GuiOptions options;
        options.chinese = chinese;
        options.testPage = true;
        // The choices as a first start has them, whatever this user chose in the window.
        CorveloDlg dlg(options, std::make_unique<MemorySettings>());
        PicturePageModel& model = dlg.model();
        // A download running: the controls it must not meet are off.
        model.SetPaneText(kStatusPaneLink, text(Text::DeviceConnected));
        model.OnTransferQueued(kTransferPicture);
        model.SetPaneText(kStatusPaneTransfer, text(Text::PictureRunning, 42));
        model.SetProgress(42);
        ok &= save(dlg, folder, "main-window-busy-" + lang);
        // A download that failed: the result in pane 2, the reason in pane 1.
        model.SetPaneText(kStatusPaneTransfer, text(Text::PictureFail));
        model.SetProgress(100);
        model.OnTransferEnded(TransferEnd{kTransferPicture, TransferOutcome::NoReply, 1});
        ok &= save(dlg, folder, "main-window-failed-" + lang);
        // A one-shot command that left.
        model.OnCommandSent(0x1E, true);
        ok &= save(dlg, folder, "main-window-sent-" + lang);
        if (argc > 2) {
            in_scratch_folder([&](const QTemporaryDir&) {
                if (model.OpenPicture(
                        QFile::encodeName(QString::fromLocal8Bit(argv[2])).toStdString())) {
                    QThread::msleep(150);  // a GIF: let its first frames arrive
                    QApplication::processEvents();
                    ok &= save(dlg, folder, "picture-page-" + lang);
                }
                model.StopAnimation();
            });
            ok &= save_choices(options, folder, lang, argv[2], argc > 3 ? argv[3] : nullptr);
        }
        // A refused picture at the smallest size the window takes: a GIF named .jpg, whose
        // reason is longer than a pane; the line under the preview gives it whole.
        in_scratch_folder([&](const QTemporaryDir& scratch) {
            QFile gif(scratch.filePath("holiday photo from the summer.jpg"));
            if (gif.open(QIODevice::WriteOnly))
                gif.write("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
            gif.close();
            model.OpenPicture(QFile::encodeName(gif.fileName()).toStdString());
            QApplication::processEvents();
        });
        const QSize size = dlg.size();
        dlg.resize(dlg.minimumSize());
        ok &= save(dlg, folder, "main-window-refused-" + lang);
        // A reason with a long path in it, which wraps inside the path.
        model.OpenPicture(QDir::tempPath().toStdString() +
                          "/orvelo-screenshots/a folder that is not there/" + std::string(90, 'x') +
                          ".jpg");
        dlg.resize(dlg.minimumSize());
        ok &= save(dlg, folder, "main-window-refused-long-" + lang);
        dlg.resize(size);
        dlg.findChild<QTabWidget*>()->setCurrentIndex(1);
        ok &= save(dlg, folder, "test-page-" + lang);
        // The test page's format asks as "reset" does.
        ok &= save_modal(folder, "test-page-format-question-" + lang, [&] {
            for (size_t i = 0; i < kTestPageRequests.size(); ++i)
                if (PicturePageModel::IsTestPageFormat(i))
                    dlg.iconPage()->Button(static_cast<int>(i))->click();
        });
        dlg.findChild<QTabWidget*>()->setCurrentIndex(0);
        // The questions the model asks, as the window draws them.
        ok &= save_modal(folder, "format-question-" + lang,
                         [&] { dlg.AskYesNo(page_text(PageText::FormatQuestion)); });
        ok &= save_modal(folder, "firmware-stop-question-" + lang,
                         [&] { dlg.AskYesNo(page_text(PageText::FirmwareStopQuestion)); });
        ok &= save_modal(folder, "port-error-" + lang, [&] {
            dlg.ShowMessage(text(Text::PortErrorBecause, "No such file or directory"));
        });
        // As the menu opens it, with two ports present and a file of a very long name chosen.
        dlg.firmwareDlg()->m_comNames[0] = QStringLiteral("ttyUSB0 (CP2102 USB to UART)");
        dlg.firmwareDlg()->m_comNames[1] = QStringLiteral("ttyACM0");
        dlg.firmwareDlg()->m_comNames[2].clear();
        dlg.firmwareDlg()->model().Choose("/home/user/Downloads/firmware/" + std::string(180, 'x') +
                                          "-release-candidate-2.img");
        ok &= save(*dlg.firmwareDlg(), folder, "firmware-dialog-" + lang);
        dlg.firmwareDlg()->hide();
        // "send" pressed before a choice: the note line says so.
        CommPort_dlg unchosen(&dlg);
        unchosen.show();
        unchosen.findChild<QPushButton*>("sendFirmwareButton")->click();
        ok &= save_shown(unchosen, folder, "firmware-dialog-note-" + lang);
        unchosen.hide();
        CAboutDlg about(&dlg);
        ok &= save(about, folder, "about-" + lang);
        about.hide();
        // The offer of the udev rule, as a device without permission brings it up.
        const AccessOffer offer =
            device_access_offer(HidRefusal{"/dev/hidraw3", "Permission denied", true})
                .value_or(AccessOffer{});
        QMessageBox box(QMessageBox::Information, qs(offer.title), qs(offer.text), QMessageBox::Ok,
                        &dlg);
        ok &= save(box, folder, "udev-fix-" + lang);
        box.hide();
        // Qt's own file dialog, in the window's language.
        QFileDialog files(&dlg);
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setDirectory(QDir::tempPath());
        ok &= save(files, folder, "file-dialog-" + lang);
        files.hide();
        dlg.ShutDown();
    }
    dispatcher.Shutdown();
    return ok ? 0 : 1;
}
