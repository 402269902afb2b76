// Opening pictures without an animation: a JPEG becomes the canvas and "jpg.bin"; a picture
// that cannot be used leaves both as they were and the page says why.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>

#include "gui/picture_page.h"
#include "gui/picture_preview.h"
#include "gui_test_support.h"
#include "picture/picture_conversion.h"
#include "platform/process_flags.h"

using namespace orvelo;
using test::read_bytes;
using test::testdata;

namespace {

constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";

struct PicturePage : ::testing::Test {
    test::WorkingFolder folder;
    test::ScriptedChooser chooser;
    m_dlg1 page;
    QSignalSpy refused{&page, &m_dlg1::pictureRefused};
    QSignalSpy opened{&page, &m_dlg1::pictureOpened};

    PicturePage() { page.SetFileChooser(&chooser); }
    ~PicturePage() override { g_isChinese = 0; }

    QString JpgBin() const { return folder.file("jpg.bin"); }
    void OpenThroughDialog(const QString& path) {
        chooser.answers.push_back(path);
        test::button_with_text(&page, "open file")->click();
    }
};

PictureCanvas decoded(const char* relative) {
    PictureCanvas canvas;
    EXPECT_TRUE(decode_jpeg_to_canvas(testdata(relative).toStdString(), canvas).ok);
    return canvas;
}

}  // namespace

TEST_F(PicturePage, JpegFromTheDialogBecomesCanvasPreviewAndJpgBin) {
    OpenThroughDialog(testdata(kPhoto));
    ASSERT_EQ(refused.count(), 0) << refused.value(0).value(0).toString().toStdString();
    EXPECT_EQ(opened.count(), 1);
    const auto bin = read_bytes(JpgBin());
    ASSERT_GT(bin.size(), 4u);
    EXPECT_EQ(bin[0], 0xFF);
    EXPECT_EQ(bin[1], 0xD8);
    const PictureCanvas expected = decoded(kPhoto);
    EXPECT_EQ(page.CanvasSnapshot().pixels, expected.pixels);
    EXPECT_EQ(page.Preview()->Frame().pixels, expected.pixels);
    ASSERT_EQ(chooser.shownFilters.size(), 1u);
    EXPECT_TRUE(chooser.shownFilters[0].front().startsWith("图片文件(*.jpg;*.jpeg;*.gif) ("));
}

TEST_F(PicturePage, ExtensionDecidesInAnyLetterCase) {
    // The same JPEG under names the page must take, linked beside the test.
    for (const char* name : {"a.JPG", "b.Jpeg", "c.jpeg"}) {
        ASSERT_TRUE(QFile::link(testdata(kPhoto), folder.file(name)));
        EXPECT_TRUE(page.OpenPicture(folder.file(name))) << name;
    }
    EXPECT_EQ(opened.count(), 3);
    EXPECT_EQ(refused.count(), 0);
}

TEST_F(PicturePage, CancelledDialogChangesNothingAndSaysNothing) {
    OpenThroughDialog("");
    EXPECT_FALSE(QFile::exists(JpgBin()));
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(PicturePage, RefusedPicturesLeaveJpgBinCanvasAndPreviewAsTheyWere) {
    ASSERT_TRUE(page.OpenPicture(testdata(kPhoto)));
    const auto binBefore = read_bytes(JpgBin());
    const PictureCanvas canvasBefore = page.CanvasSnapshot();
    const PictureCanvas previewBefore = page.Preview()->Frame();
    test::write_bytes(folder.file("empty.jpg"), {});
    test::write_bytes(folder.file("photo.png"), {0x89, 'P', 'N', 'G'});
    ASSERT_TRUE(QFile::link(testdata("gif/valid/giflib_treescap_87a_40x40.gif"),
                            folder.file("gif-named.jpg")));
    const QString cases[] = {
        testdata("jpeg/refuse/prog_sof2_ijg_420.jpg"),
        testdata("jpeg/refuse/cmyk_sof0_adobe0_32x32.jpg"),
        testdata("jpeg/corrupt/trunc_1024_of_2305_420.jpg"),
        testdata("jpeg/corrupt/missing_sof_8_bytes.jpg"),
        testdata("gif/corrupt/wuffs_no_frames.gif"),
        testdata("gif/corrupt/imagers_header_then_garbage_15_bytes.gif"),
        folder.file("empty.jpg"),
        folder.file("gif-named.jpg"),
        folder.file("photo.png"),
        folder.file("not-there.jpg"),
        folder.file("not-there.gif"),
    };
    for (const QString& path : cases) {
        refused.clear();
        EXPECT_FALSE(page.OpenPicture(path)) << path.toStdString();
        ASSERT_EQ(refused.count(), 1) << path.toStdString();
        const QString reason = refused.value(0).value(0).toString();
        EXPECT_GT(reason.size(), 15) << reason.toStdString();
        EXPECT_EQ(read_bytes(JpgBin()), binBefore) << path.toStdString();
        EXPECT_EQ(page.CanvasSnapshot().pixels, canvasBefore.pixels) << path.toStdString();
        EXPECT_EQ(page.Preview()->Frame().pixels, previewBefore.pixels) << path.toStdString();
    }
    EXPECT_FALSE(page.AnimationRunning());
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(PicturePage, JpgBinThatCannotBeWrittenRefusesAndKeepsTheCanvas) {
    // A folder where "jpg.bin" should be: no file can replace it, whoever runs the test.
    ASSERT_TRUE(QDir(folder.path()).mkdir("jpg.bin"));
    const PictureCanvas before = page.CanvasSnapshot();
    for (const char* picture : {kPhoto, "gif/valid/giflib_treescap_87a_40x40.gif"}) {
        refused.clear();
        EXPECT_FALSE(page.OpenPicture(testdata(picture))) << picture;
        ASSERT_EQ(refused.count(), 1) << picture;
        EXPECT_TRUE(refused.value(0).value(0).toString().contains("jpg.bin"))
            << refused.value(0).value(0).toString().toStdString();
        EXPECT_EQ(page.CanvasSnapshot().pixels, before.pixels) << picture;
        EXPECT_EQ(page.Preview()->Frame().pixels, before.pixels) << picture;
        EXPECT_FALSE(page.AnimationRunning()) << picture;
    }
    EXPECT_TRUE(QFileInfo(JpgBin()).isDir());
}

TEST_F(PicturePage, AnotherKindOfNameIsRefusedInTheCurrentLanguage) {
    for (uint32_t chinese : {0u, 1u}) {
        g_isChinese = chinese;
        refused.clear();
        page.OpenPicture(folder.file("photo.bmp"));
        ASSERT_EQ(refused.count(), 1);
        EXPECT_EQ(refused.value(0).value(0).toString(),
                  chinese
                      ? QStringLiteral("只能打开 JPEG（.jpg、.jpeg）或 GIF（.gif）图片：photo.bmp")
                      : QStringLiteral("only JPEG (.jpg, .jpeg) or GIF (.gif) pictures can be "
                                       "opened: photo.bmp"));
    }
}
