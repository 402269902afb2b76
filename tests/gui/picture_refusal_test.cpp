// Opening pictures in the window without an animation: a JPEG becomes the preview and
// "jpg.bin"; a picture that cannot be used leaves both as they were, and the window says why
// where it can be read whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "gui/picture_preview.h"
#include "gui_fixture.h"
#include "picture/picture_conversion.h"

namespace orvelo::testing {
namespace {

using test::read_bytes;
using test::testdata;

constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";

PictureCanvas decoded(const char* relative) {
    const CheckedPicture picture = check_picture(testdata(relative).toStdString());
    EXPECT_TRUE(picture.result.ok);
    return picture.canvas ? *picture.canvas : PictureCanvas();
}

using PicturePage = PageWindowTest;

TEST_F(PicturePage, JpegFromTheDialogBecomesPreviewAndJpgBin) {
    OpenThroughDialog(testdata(kPhoto));
    EXPECT_TRUE(m_dlg->PaneText(2).isEmpty()) << m_dlg->PaneText(2).toStdString();
    const auto bin = read_bytes(m_folder.file("jpg.bin"));
    ASSERT_GT(bin.size(), 4u);
    EXPECT_EQ(bin[0], 0xFF);
    EXPECT_EQ(bin[1], 0xD8);
    EXPECT_EQ(Page().Preview()->Frame().pixels, decoded(kPhoto).pixels);
    ASSERT_EQ(m_chooser.shownFilters.size(), 1u);
    EXPECT_TRUE(m_chooser.shownFilters[0].front().startsWith("图片文件(*.jpg;*.jpeg;*.gif) ("));
}

TEST_F(PicturePage, CancelledDialogChangesNothingAndSaysNothing) {
    OpenThroughDialog("");
    EXPECT_FALSE(QFile::exists(m_folder.file("jpg.bin")));
    EXPECT_TRUE(m_dlg->PaneText(2).isEmpty());
    EXPECT_TRUE(Page().Note().isEmpty());
}

// The reason stands whole under the preview, and pane 2 carries it too (shortened on screen).
TEST_F(PicturePage, RefusedPicturesLeaveJpgBinAndPreviewAndSayWhyWhole) {
    OpenThroughDialog(testdata(kPhoto));
    const auto binBefore = read_bytes(m_folder.file("jpg.bin"));
    const PictureCanvas previewBefore = Page().Preview()->Frame();
    test::write_bytes(m_folder.file("empty.jpg"), {});
    test::write_bytes(m_folder.file("photo.png"), {0x89, 'P', 'N', 'G'});
    ASSERT_TRUE(QFile::link(testdata("gif/valid/giflib_treescap_87a_40x40.gif"),
                            m_folder.file("gif-named.jpg")));
    const QString cases[] = {
        testdata("jpeg/refuse/prog_sof2_ijg_420.jpg"),
        testdata("jpeg/refuse/cmyk_sof0_adobe0_32x32.jpg"),
        testdata("jpeg/corrupt/trunc_1024_of_2305_420.jpg"),
        testdata("gif/corrupt/wuffs_no_frames.gif"),
        m_folder.file("empty.jpg"),
        m_folder.file("gif-named.jpg"),
        m_folder.file("photo.png"),
        m_folder.file("not-there.gif"),
    };
    for (const QString& path : cases) {
        OpenThroughDialog(path);
        const QString pane = m_dlg->PaneText(2);
        EXPECT_TRUE(pane.startsWith("picture not used: ")) << pane.toStdString();
        EXPECT_GT(pane.size(), 30) << pane.toStdString();
        EXPECT_EQ(Page().Note(), pane);
        EXPECT_EQ(read_bytes(m_folder.file("jpg.bin")), binBefore) << path.toStdString();
        EXPECT_EQ(Page().Preview()->Frame().pixels, previewBefore.pixels) << path.toStdString();
    }
    // The next picture taken clears the reason.
    OpenThroughDialog(testdata(kPhoto));
    EXPECT_TRUE(Page().Note().isEmpty());
    EXPECT_TRUE(m_dlg->PaneText(2).isEmpty());
}

TEST_F(PicturePage, JpgBinThatCannotBeWrittenRefusesAndKeepsThePreview) {
    // A folder where "jpg.bin" should be: no file can replace it, whoever runs the test.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("jpg.bin"));
    const PictureCanvas before = Page().Preview()->Frame();
    for (const char* picture : {kPhoto, "gif/valid/giflib_treescap_87a_40x40.gif"}) {
        OpenThroughDialog(testdata(picture));
        EXPECT_TRUE(m_dlg->PaneText(2).contains("jpg.bin")) << m_dlg->PaneText(2).toStdString();
        EXPECT_EQ(Page().Preview()->Frame().pixels, before.pixels) << picture;
        EXPECT_FALSE(Model().AnimationRunning()) << picture;
    }
    EXPECT_TRUE(QFileInfo(m_folder.file("jpg.bin")).isDir());
}

// At the smallest size the window takes, the line under the preview shows the whole reason:
// nothing of it is cut off, in either language.
TEST_F(PicturePage, WholeReasonIsReadableAtTheSmallestWindowSize) {
    for (bool chinese : {false, true}) {
        CorveloDlg& dlg = Build(chinese);
        dlg.show();
        const QString longName = m_folder.file(
            "a picture with a rather long name, taken on the summer holiday by the sea.jpg");
        test::write_bytes(longName, {'G', 'I', 'F', '8', '9', 'a', 1, 0});
        OpenThroughDialog(longName);
        OpenThroughDialog(m_folder.file("nowhere/" + QString(60, 'x') + ".jpg"));
        dlg.resize(dlg.minimumSize());
        QCoreApplication::processEvents();
        auto* note = Page().findChild<QLabel*>("noteLabel");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), dlg.PaneText(2));
        EXPECT_TRUE(note->isVisible());
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << chinese;
        EXPECT_LE(note->sizeHint().width(), note->width()) << chinese;
        // Inside the page, above the status bar.
        const QRect inPage(note->mapTo(&Page(), QPoint(0, 0)), note->size());
        EXPECT_TRUE(Page().rect().contains(inPage)) << chinese;
    }
}

}  // namespace
}  // namespace orvelo::testing
