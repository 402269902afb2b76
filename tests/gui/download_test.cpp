// The window through whole downloads over the simulated device: status panes, progress bar,
// failure on unplugging, and shutdown while a download runs or a modal dialog is open.
#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QWindow>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/record_codes.h"
#include "app/test_page_requests.h"
#include "app/texts/page_texts.h"
#include "app/utf16.h"
#include "gui/picture_page.h"
#include "gui/picture_preview.h"
#include "gui/termination_watch.h"
#include "gui_fixture.h"
#include "gui_test_support.h"
#include "platform/notify.h"

namespace orvelo::testing {
namespace {

namespace fs = std::filesystem;

// The text Qt gives a standard button of a message box.
QString box_button_text(QMessageBox::StandardButton which) {
    QMessageBox box;
    box.setStandardButtons(which);
    return box.button(which)->text();
}

// Runs the test in a folder of its own: the picture page's "jpg.bin" is named relative to
// the current directory.
class DownloadTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        m_oldCwd = fs::current_path();
        m_dir = fs::temp_directory_path() /
                ("orvelo-gui-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        fs::current_path(m_oldCwd);
        fs::remove_all(m_dir);
    }

    std::vector<uint8_t> WriteFile(const std::string& name, size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }

    // What the picture page's "send file" button sends.
    void SendPicture(uint8_t slot) {
        notify_main_window(m_dlg->hub().MainWindow(), CMY_MESSAGE_16, &slot, 1);
    }

    // Every position the progress bar takes from now on.
    std::vector<int>& RecordProgress() {
        QObject::connect(m_dlg->ProgressBar(), &QProgressBar::valueChanged,
                         [this](int v) { m_positions.push_back(v); });
        return m_positions;
    }

    fs::path m_oldCwd;
    fs::path m_dir;
    std::vector<int> m_positions;
};

TEST_F(DownloadTest, WholePictureDownloadShowsProgressAndSuccess) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    const std::vector<uint8_t> picture = WriteFile("jpg.bin", 20000);
    m_dlg->SetProgress(55);  // a start record must move the bar back to 0
    std::vector<int>& positions = RecordProgress();
    SendPicture(2);
    ASSERT_TRUE(WaitForPane(2, text(Text::PictureOk), 30000)) << m_dlg->PaneText(2).toStdString();
    EXPECT_EQ(m_dlg->ProgressBar()->value(), 100);
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);
    EXPECT_EQ(m_device->State().pictures.at(2), picture);
    EXPECT_TRUE(m_dlg->PaneText(1).isEmpty());
    EXPECT_EQ(m_dlg->PaneText(0), QString::fromStdString(text(Text::DeviceConnected)));
}

// The focus on a control that a download turns off moves on to one that is on, so that Tab and
// Esc still work while and after it runs (Qt moves it itself; this holds it to that).
TEST_F(DownloadTest, FocusOnAControlADownloadTurnsOffMovesOnAndStays) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    m_dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    auto keyboard_alive = [this] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && focus->isEnabled() && m_dlg->isAncestorOf(focus);
    };
    for (QWidget* control : {static_cast<QWidget*>(m_dlg->picturePage()->SendButton()),
                             static_cast<QWidget*>(m_dlg->picturePage()->FitCombo())}) {
        SCOPED_TRACE(control->metaObject()->className());
        WriteFile("jpg.bin", 20000);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        m_dlg->picturePage()->SendButton()->click();
        ASSERT_FALSE(control->isEnabled());
        EXPECT_TRUE(keyboard_alive());
        ASSERT_TRUE(WaitForPane(2, text(Text::PictureOk), 30000));
        EXPECT_TRUE(keyboard_alive());
    }
}

TEST_F(DownloadTest, FirmwareDownloadEndsWithTheRestartText) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    const std::vector<uint8_t> firmware = WriteFile("update.img", 6000);
    const std::vector<uint8_t> path = utf8_to_utf16le((m_dir / "update.img").string());
    notify_main_window(m_dlg->hub().MainWindow(), CMY_MESSAGE_2, path.data(),
                       static_cast<uint16_t>(path.size()));
    ASSERT_TRUE(WaitForPane(2, text(Text::FirmwareOk), 30000)) << m_dlg->PaneText(2).toStdString();
    EXPECT_EQ(m_dlg->ProgressBar()->value(), 100);
    ASSERT_TRUE(m_device->State().firmware.has_value());
    EXPECT_EQ(m_device->State().firmware->bytes, firmware);
}

TEST_F(DownloadTest, UnpluggingMidDownloadEndsInTheFailureTextWithoutHanging) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    WriteFile("jpg.bin", 20000);
    m_device->UnplugAfterDataFrames(5);
    SendPicture(1);
    ASSERT_TRUE(WaitForPane(2, text(Text::PictureFail), 60000)) << m_dlg->PaneText(2).toStdString();
    EXPECT_EQ(m_dlg->ProgressBar()->value(), 100);
    EXPECT_EQ(m_dlg->PaneText(1).toStdString(), page_text(PageText::WhyNoReply));
    EXPECT_TRUE(WaitForPane(0, text(Text::DeviceDisconnected)));
    EXPECT_FALSE(m_device->State().pictures.count(1));
    // The window still answers: the menu's dialog opens and closes.
    QWidget* opened = nullptr;
    on_next_modal([&](QWidget* w) { opened = w; });
    m_dlg->updateAction()->trigger();
    EXPECT_EQ(opened, m_dlg->firmwareDlg());
}

TEST_F(DownloadTest, PictureRequestWithoutADeviceFails) {
    OpenWindow({}, false);
    WriteFile("jpg.bin", 3000);
    SendPicture(2);
    EXPECT_TRUE(WaitForPane(2, text(Text::PictureFail), 60000)) << m_dlg->PaneText(2).toStdString();
    // The words a firmware request or a command without a device gets.
    EXPECT_EQ(m_dlg->PaneText(1).toStdString(), "not sent: no device");
}

TEST_F(DownloadTest, MissingPictureFileFailsAsUnusable) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    SendPicture(2);
    EXPECT_TRUE(WaitForPane(2, text(Text::PictureFail), 60000)) << m_dlg->PaneText(2).toStdString();
    EXPECT_EQ(m_dlg->PaneText(1).toStdString(), page_text(PageText::WhyFileUnusable));
}

TEST_F(DownloadTest, DeviceThatRefusesThePictureIsNamedAsTheReason) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    WriteFile("jpg.bin", 3000);
    m_device->SetRefuseStart(true);
    SendPicture(2);
    EXPECT_TRUE(WaitForPane(2, text(Text::PictureFail), 60000)) << m_dlg->PaneText(2).toStdString();
    EXPECT_EQ(m_dlg->PaneText(1).toStdString(), page_text(PageText::WhyRefused));
}

// A picture file dropped on the window, as a file manager drops it: offered for a copy or a
// move, as file managers offer, with a move proposed. True when the window took it as a copy.
bool drop_file(CorveloDlg& dlg, const std::string& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPointF at(dlg.width() / 2.0, dlg.height() / 2.0);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction) return false;
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

TEST_F(DownloadTest, DroppedPictureOpensAsIfChosen) {
    OpenWindow({}, false);
    const std::string photo =
        std::string(ORVELO_TESTDATA) + "/jpeg/baseline/peacock_420_100x75.jpg";
    ASSERT_TRUE(drop_file(*m_dlg, photo));
    EXPECT_TRUE(fs::exists(m_dir / "jpg.bin"));
    EXPECT_TRUE(m_dlg->PaneText(2).isEmpty());
}

TEST_F(DownloadTest, DroppedPictureThatIsRefusedSaysWhyAndTouchesNothing) {
    OpenWindow({}, false);
    const std::vector<uint8_t> earlier = WriteFile("jpg.bin", 100);
    const std::string progressive =
        std::string(ORVELO_TESTDATA) + "/jpeg/refuse/prog_sof2_ijg_420.jpg";
    ASSERT_TRUE(drop_file(*m_dlg, progressive));
    EXPECT_TRUE(m_dlg->PaneText(2).startsWith("picture not used: "))
        << m_dlg->PaneText(2).toStdString();
    EXPECT_GT(m_dlg->PaneText(2).size(), QString("picture not used: ").size());
    EXPECT_EQ(fs::file_size(m_dir / "jpg.bin"), earlier.size());
}

TEST_F(DownloadTest, DropOfSomethingOtherThanAFileIsNotTaken) {
    OpenWindow({}, false);
    QMimeData mime;
    mime.setUrls({QUrl("https://example.org/picture.jpg")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dlg.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// A download slow enough to be caught in the middle: the USB timing model.
class ShutdownTest : public DownloadTest {
protected:
    void OpenSlowWindow() {
        m_device = sim::attach_simulated_device(sim::SimOptions{.usbTiming = true});
        OpenWindow({}, false);
        ASSERT_TRUE(WaitConnected());
        WriteFile("jpg.bin", 200000);
        SendPicture(2);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const int v = m_dlg->ProgressBar()->value();
                return v > 0 && v < 100;
            },
            30000));
    }

    void ExpectStopped() {
        EXPECT_TRUE(m_dlg->IsShutDown());
        EXPECT_FALSE(m_dlg->isVisible());
        EXPECT_EQ(g_exitRequested.load(), 1u);
        // The device got no end frame: the download was cut, not finished.
        EXPECT_FALSE(m_device->State().pictures.count(2));
    }
};

TEST_F(ShutdownTest, ClosingTheWindowMidDownloadStopsEverything) {
    OpenSlowWindow();
    EXPECT_TRUE(m_dlg->close());
    ExpectStopped();
}

TEST_F(ShutdownTest, WindowManagerCloseRequestRunsTheSameSteps) {
    OpenSlowWindow();
    // What the window manager's close (Alt+F4, the title bar's button) reaches: the platform
    // window's close request, not QWidget::close.
    ASSERT_NE(m_dlg->windowHandle(), nullptr);
    m_dlg->windowHandle()->close();
    ExpectStopped();
}

TEST_F(ShutdownTest, ClosingDuringAnAnimationStopsItsThread) {
    OpenWindow();
    const QString gif =
        QString(ORVELO_TESTDATA) + "/gif/valid/wuffs_gifplayer_muybridge_380_frames.gif";
    ASSERT_TRUE(m_dlg->model().OpenPicture(gif.toStdString()));
    ASSERT_TRUE(m_dlg->model().AnimationRunning());
    const quint64 shown = m_dlg->picturePage()->Preview()->FramesShown();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_dlg->picturePage()->Preview()->FramesShown() > shown; }, 5000));
    m_dlg->close();
    EXPECT_TRUE(m_dlg->IsShutDown());
    EXPECT_FALSE(m_dlg->model().AnimationRunning());
}

TEST_F(ShutdownTest, EscapeClosesTheWindowTheSameWay) {
    OpenSlowWindow();
    m_dlg->activateWindow();
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    ExpectStopped();
}

TEST_F(ShutdownTest, TerminationSignalClosesAnOpenModalDialogAndTheWindow) {
    OpenSlowWindow();
    TerminationWatch watch;
    QObject::connect(&watch, &TerminationWatch::terminationRequested, m_dlg.get(),
                     &CorveloDlg::RequestClose);
    bool dialogWasOpen = false;
    QTimer::singleShot(50, [&] {
        dialogWasOpen = m_dlg->firmwareDlg()->isVisible();
        std::raise(SIGINT);
    });
    // Runs the firmware dialog's own loop until the signal ends it.
    m_dlg->updateAction()->trigger();
    EXPECT_TRUE(dialogWasOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_dlg->IsShutDown(); }, 10000));
    EXPECT_FALSE(m_dlg->firmwareDlg()->isVisible());
    ExpectStopped();
}

// While a download runs the window offers nothing that would change "jpg.bin", ask for another
// download or wipe the device under it; everything comes back when it ends.
TEST_F(ShutdownTest, ControlsAreOffWhileADownloadRuns) {
    OpenSlowWindow();
    m_dlg1* page = m_dlg->picturePage();
    QPushButton* testPageFormat = nullptr;
    for (size_t i = 0; i < kTestPageRequests.size(); ++i)
        if (PicturePageModel::IsTestPageFormat(i))
            testPageFormat = m_dlg->iconPage()->Button(static_cast<int>(i));
    ASSERT_NE(testPageFormat, nullptr);
    const std::vector<QWidget*> off = {page->OpenButton(), page->SendButton(), page->FormatButton(),
                                       testPageFormat, page->BackgroundButton()};
    for (QWidget* w : off) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(m_dlg->acceptDrops());
    EXPECT_FALSE(m_dlg->firmwareDlg()->findChild<QPushButton*>("sendFirmwareButton")->isEnabled());
    EXPECT_TRUE(test::button_with_text(page, "sync time")->isEnabled());
    const auto before = fs::file_size(m_dir / "jpg.bin");
    page->OpenPicture(QString(ORVELO_TESTDATA) + "/jpeg/baseline/peacock_420_100x75.jpg");
    EXPECT_EQ(fs::file_size(m_dir / "jpg.bin"), before);
    m_device->Unplug();
    ASSERT_TRUE(WaitForPane(2, text(Text::PictureFail), 60000));
    for (QWidget* w : off) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(m_dlg->acceptDrops());
    EXPECT_TRUE(m_dlg->firmwareDlg()->findChild<QPushButton*>("sendFirmwareButton")->isEnabled());
}

// Esc, the close box and the window manager ask before a firmware update is cut; No (the
// default) keeps everything running, Yes closes.
TEST_F(ShutdownTest, ClosingDuringAFirmwareUpdateAsksFirst) {
    m_device = sim::attach_simulated_device(sim::SimOptions{.usbTiming = true});
    OpenWindow({}, false);
    ASSERT_TRUE(WaitConnected());
    WriteFile("update.img", 200000);
    const std::vector<uint8_t> path = utf8_to_utf16le((m_dir / "update.img").string());
    notify_main_window(m_dlg->hub().MainWindow(), CMY_MESSAGE_2, path.data(),
                       static_cast<uint16_t>(path.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->ProgressBar()->value() > 0; }, 30000));
    const std::function<void()> closings[] = {
        [&] { QTest::keyClick(m_dlg.get(), Qt::Key_Escape); },
        [&] { m_dlg->close(); },
        [&] { m_dlg->windowHandle()->close(); },
    };
    for (const auto& close : closings) {
        QString question;
        QString defaultButton;
        on_next_modal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr) return;
            question = box->text();
            defaultButton = box->defaultButton()->text();
            box->defaultButton()->click();
        });
        close();
        EXPECT_TRUE(question.startsWith("A firmware update is running")) << question.toStdString();
        EXPECT_EQ(defaultButton, box_button_text(QMessageBox::No));
        EXPECT_FALSE(m_dlg->IsShutDown());
        EXPECT_TRUE(m_dlg->isVisible());
    }
    on_next_modal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::Yes)->click();
    });
    m_dlg->close();
    EXPECT_TRUE(m_dlg->IsShutDown());
    EXPECT_FALSE(m_device->State().firmware.has_value());
}

}  // namespace
}  // namespace orvelo::testing
