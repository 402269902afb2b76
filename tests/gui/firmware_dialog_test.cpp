// The port and firmware dialog: its port half, and choosing and sending a firmware file with
// the file dialog answered by the test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/record_codes.h"
#include "app/utf16.h"
#include "gui/elided_label.h"
#include "gui/port_firmware_dialog.h"
#include "gui_test_support.h"
#include "platform/process_flags.h"
#include "support/recording_target.h"

using namespace orvelo;
using test::button_with_text;
using test::payload_of;

namespace {

struct FirmwareDialog : ::testing::Test {
    test::RecordingTarget target;
    WindowHandle handle = register_window(&target);
    test::ScriptedChooser chooser;
    CommPort_dlg dialog;

    FirmwareDialog() {
        dialog.m_hMainWnd = handle;
        dialog.SetFileChooser(&chooser);
    }
    ~FirmwareDialog() override {
        dialog.hide();
        unregister_window(handle);
        g_isChinese = 0;
    }

    // As the main window does before each opening: the names, then an empty entry.
    void SetPortNames(const QStringList& names) {
        for (qsizetype i = 0; i < names.size(); ++i)
            dialog.m_comNames[static_cast<size_t>(i)] = names[i];
        dialog.m_comNames[static_cast<size_t>(names.size())].clear();
    }
    void Open() { dialog.show(); }
    void Close() { dialog.hide(); }
    void Choose(const QString& path) {
        chooser.answers.push_back(path);
        button_with_text(&dialog, "open file")->click();
    }
    void Send() { button_with_text(&dialog, "send")->click(); }
    // The paths sent, decoded from their records.
    std::vector<std::string> SentPaths() const {
        std::vector<std::string> paths;
        for (const NotifyRecord& rec : target.of(CMY_MESSAGE_2))
            paths.push_back(utf16le_to_utf8(rec.payload(), rec.payload_size() / 2));
        return paths;
    }
};

}  // namespace

TEST_F(FirmwareDialog, PortHalfIsFilledFromTheListAndDisabledAtEachOpening) {
    SetPortNames({"ttyUSB0 (CP2102)", "ttyACM0 (modem)"});
    Open();
    auto* combo = dialog.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "ttyUSB0 (CP2102)");
    EXPECT_EQ(combo->itemText(1), "ttyACM0 (modem)");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(button_with_text(&dialog, "打开串口")->isEnabled());
    EXPECT_FALSE(button_with_text(&dialog, "关闭串口")->isEnabled());
    EXPECT_TRUE(button_with_text(&dialog, "open file")->isEnabled());

    // A port unplugged meanwhile: the next opening lists exactly the remaining ones.
    Close();
    SetPortNames({"ttyUSB0 (CP2102)"});
    combo->setEnabled(true);
    Open();
    EXPECT_EQ(combo->count(), 1);
    EXPECT_FALSE(combo->isEnabled());

    Close();
    SetPortNames({});
    Open();
    EXPECT_EQ(combo->count(), 0);
}

TEST_F(FirmwareDialog, TextsFollowTheLanguageAtOpening) {
    g_isChinese = 1;
    Open();
    EXPECT_NE(button_with_text(&dialog, "打开固件"), nullptr);
    EXPECT_NE(button_with_text(&dialog, "升级固件"), nullptr);
    // Titled as the menu item that opens it.
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("升级固件"));
    QStringList titles;
    for (auto* g : dialog.findChildren<QGroupBox*>()) titles << g->title();
    EXPECT_TRUE(titles.contains("串口"));
    EXPECT_TRUE(titles.contains("升级固件"));
    Close();
    g_isChinese = 0;
    Open();
    EXPECT_NE(button_with_text(&dialog, "open file"), nullptr);
    EXPECT_NE(button_with_text(&dialog, "send"), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "updata");
    titles.clear();
    for (auto* g : dialog.findChildren<QGroupBox*>()) titles << g->title();
    EXPECT_TRUE(titles.contains("port"));
    EXPECT_TRUE(titles.contains("升级固件"));  // the template's caption, in every language
    EXPECT_NE(button_with_text<QLabel>(&dialog, "串口:"), nullptr);
}

TEST_F(FirmwareDialog, SendBeforeChoosingSendsNothing) {
    Open();
    Send();
    Choose("");  // cancelled
    Send();
    EXPECT_TRUE(target.records.empty());
}

TEST_F(FirmwareDialog, FirmwareNamesAreTakenInAnyCaseOthersKeepTheEarlierChoice) {
    test::WorkingFolder folder;
    Open();
    const struct {
        const char* name;
        const char* expectChosen;  // what m_firmwarePath names afterwards
    } cases[] = {
        {"first.Lin", "first.Lin"}, {"image.IMG", "image.IMG"}, {"blob.bin", "image.IMG"},
        {"", "image.IMG"},          {"noext", "image.IMG"},     {"fw.lin.txt", "image.IMG"},
        {"last.lin", "last.lin"},
    };
    for (const auto& c : cases) {
        const QString path = *c.name ? folder.file(c.name) : QString();
        Choose(path);
        EXPECT_EQ(dialog.m_firmwarePath, folder.file(c.expectChosen)) << c.name;
    }
    EXPECT_TRUE(target.records.empty());  // choosing sends nothing
    Send();
    EXPECT_EQ(SentPaths(), std::vector<std::string>{folder.file("last.lin").toStdString()});
    // The file dialog was shown with the filter of the template, in any letter case.
    ASSERT_FALSE(chooser.shownFilters.empty());
    EXPECT_TRUE(chooser.shownFilters.front().front().startsWith("Area(*.lin;*.img) ("));
}

// A file of a very long name keeps the dialog at its size: the name is shortened in the middle
// (its start and its extension stay), the whole path in the tooltip; a fixed-size modal frame
// without minimise or maximise.
TEST_F(FirmwareDialog, LongFileNameIsShortenedInTheMiddleAndTheDialogKeepsItsSize) {
    test::WorkingFolder folder;
    Open();
    QCoreApplication::processEvents();
    const QSize size = dialog.size();
    const QString name = QStringLiteral("start-") + QString(224, QLatin1Char('x')) + ".img";
    ASSERT_EQ(name.size(), 234);
    Choose(folder.file(name));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.size(), size);
    auto* label = dialog.findChild<gui::ElidedLabel*>("firmwareFileLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), name);
    EXPECT_EQ(label->toolTip(), folder.file(name));
    const QString shown = label->ShownText();
    EXPECT_TRUE(shown.startsWith("start-")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".img")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_TRUE(dialog.isModal());
}

TEST_F(FirmwareDialog, ChoiceIsKeptBetweenOpenings) {
    test::WorkingFolder folder;
    Open();
    Choose(folder.file("kept.img"));
    Close();
    Open();
    EXPECT_EQ(dialog.m_firmwarePath, folder.file("kept.img"));
    EXPECT_TRUE(button_with_text<QLabel>(&dialog, "kept.img") != nullptr);
    Send();
    EXPECT_EQ(SentPaths(), std::vector<std::string>{folder.file("kept.img").toStdString()});
}

TEST_F(FirmwareDialog, SendCarriesThePathAsUtf16WithoutTerminator) {
    test::WorkingFolder folder;
    Open();
    const QString path = folder.file(QStringLiteral("固件 ü.lin"));
    Choose(path);
    Send();
    const auto sent = target.of(CMY_MESSAGE_2);
    ASSERT_EQ(sent.size(), 1u);
    const std::u16string units = path.toStdU16String();
    ASSERT_EQ(sent[0].payload_size(), units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(sent[0].payload()[2 * i], units[i] & 0xFF);
        EXPECT_EQ(sent[0].payload()[2 * i + 1], units[i] >> 8);
    }
}

TEST_F(FirmwareDialog, PathsUpTo500CharactersTravelLongerOnesAreNotTaken) {
    Open();
    const QString base = QStringLiteral("/tmp/");
    const QString fits = base + QString(500 - base.size() - 4, QLatin1Char('a')) + ".lin";
    const QString tooLong = base + QString(501 - base.size() - 4, QLatin1Char('b')) + ".lin";
    ASSERT_EQ(fits.size(), 500);
    Choose(fits);
    Choose(tooLong);
    EXPECT_EQ(dialog.m_firmwarePath, fits);
    Send();
    EXPECT_EQ(SentPaths(), std::vector<std::string>{fits.toStdString()});
}

TEST_F(FirmwareDialog, PortButtonsSendTheirRecordsWhenEnabled) {
    SetPortNames({"ttyUSB0", "ttyUSB1"});
    Open();
    auto* combo = dialog.findChild<QComboBox*>();
    combo->setCurrentIndex(1);
    button_with_text(&dialog, "打开串口")->setEnabled(true);
    button_with_text(&dialog, "关闭串口")->setEnabled(true);
    button_with_text(&dialog, "打开串口")->click();
    button_with_text(&dialog, "关闭串口")->click();
    ASSERT_EQ(target.records.size(), 2u);
    EXPECT_EQ(target.records[0].code(), CMY_MESSAGE_0);
    EXPECT_EQ(payload_of(target.records[0]), std::vector<uint8_t>{1});
    EXPECT_EQ(target.records[1].code(), CMY_MESSAGE_1);
    EXPECT_EQ(payload_of(target.records[1]), std::vector<uint8_t>{0});
}

// "send" turns itself off while the update runs, with the focus on it from the click: the focus
// moves on first, so the keyboard still reaches the dialog (Tab moves on, Esc closes it).
TEST_F(FirmwareDialog, TurningSendOffWhileItHasTheFocusKeepsTheKeyboardWorking) {
    Open();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    QPushButton* send = button_with_text(&dialog, "send");
    send->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), send);

    dialog.SetSendEnabled(false);

    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, send);
    EXPECT_TRUE(focus->isEnabled());
    EXPECT_EQ(focus->window(), &dialog);
    QTest::keyClick(focus, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}
