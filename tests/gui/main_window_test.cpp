/*
 * Opens the main window on the fixture's virtual HID bus and checks what it shows, what its menu
 * actions open and when its background work starts. Tests that go through OpenWindow get a window
 * already started and shown. Those about the delayed start build m_dlg themselves and call
 * StartAfterFirstPaint, and the fixture's TearDown still shuts that window down. Where an action
 * opens a modal dialog, on_next_modal has to be armed before the trigger, because the dialog's own
 * event loop is what runs the check and closes it.
 */
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>

#include <QMessageBox>
#include <QTranslator>

#include "gui/about_dlg.h"
#include "gui/qt_translations.h"
#include "gui/status_pane.h"
#include "gui_fixture.h"

namespace orvelo::testing {
namespace {

TEST_F(MainWindowTest, StartsWithTitleMenusPictureTabAndClosedPort) {
    // Without a simulated device nothing can connect, so pane 0 keeps the closed-port text while
    // the checks run.
    CorveloDlg& dlg = OpenWindow({}, false);
    EXPECT_EQ(dlg.windowTitle(), "QUORVANE");
    EXPECT_FALSE(dlg.windowIcon().isNull());
    const QList<QAction*> menus = dlg.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "updata");
    EXPECT_EQ(dlg.updateAction()->text(), "updata");
    // The about entry is expected in Chinese even here, where the tab reads "PIC".
    EXPECT_EQ(dlg.aboutAction()->text(), QString::fromUtf8("关于 orvelo(&A)..."));

    auto* tab = dlg.findChild<QTabWidget*>("m_tab");
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->count(), 1);
    EXPECT_EQ(tab->tabText(0), "PIC");
    EXPECT_FALSE(tab->tabIcon(0).isNull());
    EXPECT_EQ(tab->iconSize(), QSize(24, 24));
    // The image for screens of twice the density is there, not a blurred enlargement.
    EXPECT_TRUE(tab->tabIcon(0).availableSizes().contains(QSize(48, 48)));
    EXPECT_TRUE(dlg.picturePage()->isVisible());
    // The icon page exists even when it has no tab, so it can be asked for its visibility; it just
    // must not show.
    EXPECT_FALSE(dlg.iconPage()->isVisible());

    EXPECT_EQ(dlg.PaneText(0), "port is close");
    EXPECT_EQ(dlg.ProgressBar()->minimum(), 0);
    EXPECT_EQ(dlg.ProgressBar()->maximum(), 100);
    EXPECT_EQ(dlg.ProgressBar()->value(), 0);
    EXPECT_EQ(dlg.ProgressBar()->accessibleName(), "download progress");
}

TEST_F(MainWindowTest, StatusPanesAreFourEqualLabelsWithTheProgressBarInTheLast) {
    CorveloDlg& dlg = OpenWindow({}, false);
    // Widths count only once the window is laid out on screen, so wait for that before reading
    // them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const int w0 = dlg.Pane(0)->width();
    // The tolerance absorbs rounding: 802 pixels shared by four panes, for example, come out as
    // 200 and 201.
    for (int i = 1; i < kStatusPanes; ++i) EXPECT_NEAR(dlg.Pane(i)->width(), w0, 2) << i;
    EXPECT_TRUE(dlg.Pane(3)->isAncestorOf(dlg.ProgressBar()));
    // The longest pane texts fit without clipping, in both languages.
    for (const std::string& s : {text(Text::PictureRunning, 100), text(Text::FirmwareOk)})
        EXPECT_LE(dlg.Pane(2)->fontMetrics().horizontalAdvance(QString::fromStdString(s)), w0);
}

TEST_F(MainWindowTest, LongPaneTextIsShortenedOnScreenButWholeForReaders) {
    CorveloDlg& dlg = OpenWindow({}, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const std::string reason =
        "picture not used: progressive JPEG: not supported, save it as baseline";
    dlg.SetPaneText(2, reason);
    // ShownText() needs the StatusPane type; the cast gives null if the pane is another kind of
    // widget, and the assertion then stops the test.
    auto* pane = qobject_cast<StatusPane*>(dlg.Pane(2));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text().toStdString(), reason);
    EXPECT_EQ(pane->toolTip().toStdString(), reason);
    // U+2026 is the single ellipsis character, so three separate dots would not pass.
    EXPECT_TRUE(pane->ShownText().endsWith(QChar(0x2026))) << pane->ShownText().toStdString();
    EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->ShownText()), pane->width());
    // A text that fits is drawn whole.
    dlg.SetPaneText(2, text(Text::PictureOk));
    EXPECT_EQ(pane->ShownText(), pane->text());
}

TEST_F(MainWindowTest, ChineseOptionSetsTheTextsInChinese) {
    GuiOptions options;
    // TearDown sets g_isChinese back to 0, so that flag does not carry over into the next test.
    options.chinese = true;
    CorveloDlg& dlg = OpenWindow(options, false);
    EXPECT_EQ(dlg.menuBar()->actions()[0]->text(), QString::fromUtf8("升级固件"));
    EXPECT_EQ(dlg.findChild<QTabWidget*>("m_tab")->tabText(0), QString::fromUtf8("图片"));
    EXPECT_EQ(dlg.PaneText(0), QString::fromUtf8("未打开串口"));
}

TEST_F(MainWindowTest, TestPageTabOnlyWhenAskedFor) {
    GuiOptions options;
    options.testPage = true;
    CorveloDlg& dlg = OpenWindow(options, false);
    auto* tab = dlg.findChild<QTabWidget*>("m_tab");
    ASSERT_EQ(tab->count(), 2);
    EXPECT_EQ(tab->widget(1), dlg.iconPage());
    // The selected tab carries the image, the other none.
    tab->setCurrentIndex(1);
    EXPECT_TRUE(tab->tabIcon(0).isNull());
    EXPECT_FALSE(tab->tabIcon(1).isNull());
    EXPECT_TRUE(dlg.iconPage()->isVisible());
}

TEST_F(MainWindowTest, AboutBoxGivesTheProjectsVersionAndLicence) {
    const struct {
        bool chinese;
        // ORVELO_VERSION has to be a string literal, as the English case joins it to its neighbour
        // at compile time.
        QString version;
        const char* licence;
    } cases[] = {
        {false, "orvelo, version " ORVELO_VERSION, "MIT"},
        {true, QString::fromUtf8("orvelo，版本 ") + ORVELO_VERSION, "MIT"},
    };
    for (const auto& c : cases) {
        GuiOptions options;
        options.chinese = c.chinese;
        CorveloDlg& dlg = OpenWindow(options, false);
        QString title;
        QString line;
        QString licence;
        // Capturing locals by reference works because trigger() returns only after the dialog has
        // closed. If no dialog opens or a label is not found, the strings stay empty and the
        // checks below fail.
        on_next_modal([&](QWidget* w) {
            title = w->windowTitle();
            if (auto* label = w->findChild<QLabel*>("m_versionLabel")) line = label->text();
            if (auto* label = w->findChild<QLabel*>("m_licenceLabel")) licence = label->text();
        });
        dlg.aboutAction()->trigger();
        EXPECT_EQ(title, QString::fromUtf8("关于 orvelo"));
        EXPECT_EQ(line, c.version);
        EXPECT_TRUE(licence.contains(c.licence)) << licence.toStdString();
    }
}

// --chinese brings Qt's own dialogs (file dialog, message box buttons) into Chinese too.
TEST_F(MainWindowTest, ChineseLoadsQtsOwnTranslations) {
    EXPECT_EQ(install_qt_translations(false), nullptr);
    // The test owns the translator. Destroying a QTranslator also removes it from the application,
    // so later tests do not see Chinese Qt texts.
    std::unique_ptr<QTranslator> qt(install_qt_translations(true));
    ASSERT_NE(qt, nullptr) << "Qt's Chinese translations are not installed";
    // When no translation matches, translate() returns the source text, so a missing entry would
    // show up as "Cancel".
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"),
              QString::fromUtf8("查找范围："));
}

TEST_F(MainWindowTest, UpdateMenuOpensTheFirmwareDialogWithThePortListCopied) {
    CorveloDlg& dlg = OpenWindow({}, false);
    CorveloHub& hub = dlg.hub();
    PortList ports;
    for (const char* name : {"ttyS0", "ttyUSB0", "ttyACM0"})
        ports.entries.push_back({0, name, std::string("/dev/") + name});
    hub.SetPortList(ports);
    // The three ports fill slots 0 to 2. A name planted in slot 3 shows whether opening the dialog
    // also clears the entries beyond the new list.
    dlg.firmwareDlg()->m_comNames[3] = "stale";
    QWidget* opened = nullptr;
    on_next_modal([&](QWidget* w) { opened = w; });
    dlg.updateAction()->trigger();
    EXPECT_EQ(opened, dlg.firmwareDlg());
    // The dialog object belongs to the window and outlives its closing, so its fields can still be
    // read after trigger() has returned.
    EXPECT_EQ(dlg.firmwareDlg()->m_comNames[0], "ttyS0");
    EXPECT_EQ(dlg.firmwareDlg()->m_comNames[2], "ttyACM0");
    EXPECT_TRUE(dlg.firmwareDlg()->m_comNames[3].isEmpty());
    EXPECT_EQ(dlg.firmwareDlg()->m_hMainWnd, hub.MainWindow());
}

TEST_F(MainWindowTest, ConnectsToTheSimulatedDevice) {
    // By default the simulated device is attached before the window starts, which matters as
    // watching for devices is off.
    OpenWindow();
    EXPECT_TRUE(WaitConnected());
}

TEST_F(MainWindowTest, BackgroundStartFollowsTheFirstPaint) {
    // OpenWindow is not used because it calls Start at once; here the device is attached by hand
    // and the start left to the paint.
    m_device = sim::attach_simulated_device();
    m_dlg = std::make_unique<CorveloDlg>(GuiOptions{});
    // Only the paint can start it: the latest start is far away.
    m_dlg->StartAfterFirstPaint(HubOptions{.enableHid = true, .watchDevices = false},
                                std::chrono::hours(1));
    EXPECT_FALSE(m_dlg->IsStarted());
    m_dlg->show();
    // Waiting serves the events that deliver the paint. Ten seconds against a limit of an hour
    // means that a start seen here came from the paint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_dlg->IsStarted(); }, 10000));
    EXPECT_TRUE(WaitConnected());
}

TEST_F(MainWindowTest, BackgroundStartHappensEvenWithoutAPaint) {
    m_dlg = std::make_unique<CorveloDlg>(GuiOptions{});
    m_dlg->StartAfterFirstPaint(HubOptions{.enableHid = true, .watchDevices = false},
                                std::chrono::milliseconds(0));
    // Even a limit of 0 ms needs the event loop to run, so nothing has started yet. The window is
    // never shown, which leaves the time limit as the only trigger.
    EXPECT_FALSE(m_dlg->IsStarted());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_dlg->IsStarted());
}

TEST_F(MainWindowTest, ClosingBeforeTheBackgroundStartLeavesNothingRunning) {
    m_dlg = std::make_unique<CorveloDlg>(GuiOptions{});
    m_dlg->StartAfterFirstPaint(HubOptions{.enableHid = true, .watchDevices = false},
                                std::chrono::milliseconds(0));
    m_dlg->show();
    // Closing comes before any events are served, so the start is still pending and has to be
    // dropped. TearDown later calls ShutDown() on this window again, so a second call must be
    // harmless.
    m_dlg->close();
    // The start's time has come and gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_dlg->IsShutDown());
    EXPECT_FALSE(m_dlg->IsStarted());
}

}  // namespace
}  // namespace orvelo::testing
