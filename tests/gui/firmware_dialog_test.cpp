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

    // A port unplugged meanwhile: the next opening lists exactly the remaining ones (given as
    // a list this time).
    Close();
    dialog.SetPortNames({"ttyUSB0 (CP2102)"});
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

// The note line says why a press did nothing: "send" before a choice, a file that is not
// firmware, a path the request cannot carry. It is hidden when there is nothing to say, and
// a refused choice keeps the earlier one.
TEST_F(FirmwareDialog, TheNoteLineSaysWhyAPressDidNothing) {
    test::WorkingFolder folder;
    Open();
    auto* note = dialog.findChild<QLabel*>("firmwareNoteLabel");
    auto* file = dialog.findChild<gui::ElidedLabel*>("firmwareFileLabel");
    ASSERT_NE(note, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(file->text(), "no firmware file chosen");
    const QString tooLong = QString(501, QLatin1Char('b')) + ".lin";
    const struct {
        const char* what;
        QString chosen;  // empty: "send" is pressed instead
        QString note;
        QString file;
    } cases[] = {
        {"send before a choice",
         {},
         "not sent: choose a firmware file with \"open file\" first",
         "no firmware file chosen"},
        {"a file that is not firmware", folder.file("blob.bin"),
         "\"blob.bin\" is not a firmware file: choose a file named *.lin or *.img",
         "no firmware file chosen"},
        {"a firmware file", folder.file("first.Lin"), "", "first.Lin"},
        {"a path too long", tooLong,
         "the path is longer than 500 characters and cannot be sent; move the file to a shorter "
         "path",
         "first.Lin"},
        {"a file dialog cancelled", "",
         "the path is longer than 500 characters and cannot be "
         "sent; move the file to a shorter path",
         "first.Lin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.chosen.isNull()) {
            Send();
        } else {
            Choose(c.chosen);
        }
        EXPECT_EQ(note->text(), c.note);
        EXPECT_EQ(note->isHidden(), c.note.isEmpty());
        EXPECT_EQ(file->text(), c.file);
    }
    EXPECT_TRUE(target.records.empty());
    // The next opening starts without a note.
    Close();
    Open();
    EXPECT_TRUE(note->isHidden());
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
    EXPECT_EQ(dialog.model().ChosenPath(), folder.file("kept.img").toStdString());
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
