// The file dialogs' filters find camera-style upper-case names and ".jpeg" too.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "gui/file_chooser.h"
#include "gui_test_support.h"

using namespace orvelo;

namespace {

// The pattern part of a Qt name filter "label (p1 p2)".
QStringList patterns_of(const QString& filter) {
    // The last bracket is the one wanted, because a label can hold brackets of its own, as in
    // "Area(*.lin;*.img) (...)".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    // The 2 stands for the two brackets, so the closing one must be the last character. For "x (a
    // b)", open is 2 and the size 7: three characters from index 3 give "a b", split into "a" and
    // "b".
    return filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '));
}

// What a case-sensitive matcher (a desktop's file dialog on Linux) shows of `names`.
QStringList shown_case_sensitively(const QStringList& filters, const QStringList& names) {
    test::WorkingFolder folder;
    for (const QString& n : names) QFile(folder.file(n)).open(QIODevice::WriteOnly);
    // Sorting by name without ignoring case puts capitals first, hence "B.JPG" and "F.GIF" ahead
    // of "a.jpg" in the expected lists.
    return QDir(folder.path())
        .entryList(patterns_of(filters.front()), QDir::Files | QDir::CaseSensitive, QDir::Name);
}

}  // namespace

TEST(FileFilters, PatternsSpellEveryLetterInBothCases) {
    EXPECT_EQ(gui::case_blind_pattern("jpg"), "*.[jJ][pP][gG]");
    EXPECT_EQ(gui::case_blind_pattern("img"), "*.[iI][mM][gG]");
    // A digit has no other case and stands without square brackets.
    EXPECT_EQ(gui::case_blind_pattern("7z"), "*.7[zZ]");
}

TEST(FileFilters, PictureFilterShowsJpegAndGifInAnyCase) {
    // "ijpg" has no dot and "h.jpg.txt" ends in something else, so a pattern that is too loose
    // would show them.
    const QStringList all = {"a.jpg", "B.JPG", "c.Jpeg",    "d.JPEG", "e.gif",
                             "F.GIF", "g.png", "h.jpg.txt", "ijpg",   "k.bin"};
    EXPECT_EQ(shown_case_sensitively(gui::picture_file_filters(), all),
              (QStringList{"B.JPG", "F.GIF", "a.jpg", "c.Jpeg", "d.JPEG", "e.gif"}));
}

TEST(FileFilters, FirmwareFilterShowsLinAndImgInAnyCase) {
    const QStringList all = {"a.lin", "B.LIN", "c.Lin", "d.img", "E.IMG", "f.bin", "g.lin.bak"};
    EXPECT_EQ(shown_case_sensitively(gui::firmware_file_filters(), all),
              (QStringList{"B.LIN", "E.IMG", "a.lin", "c.Lin", "d.img"}));
}

TEST(FileFilters, DialogShowsTheTemplateLabelsNotThePatterns) {
    const struct {
        QStringList filters;
        const char* label;
    } cases[] = {
        {gui::picture_file_filters(), "图片文件(*.jpg;*.jpeg;*.gif)"},
        {gui::firmware_file_filters(), "Area(*.lin;*.img)"},
    };
    for (const auto& c : cases) {
        QFileDialog dialog;
        // Qt's own dialog is needed, since a native one has no combo box for findChild to reach.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        gui::configure_open_dialog(dialog, c.filters);
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 1);
        EXPECT_EQ(types->itemText(0).toStdString(), c.label);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    }
}
