// The picture page inside the started main window: a refused picture is explained once in the
// transfer pane, in the window's language, and the page's preview keeps what it showed.
#include <QDir>
#include <cerrno>
#include <cstring>

#include "gui/picture_page.h"
#include "gui/picture_preview.h"
#include "gui_fixture.h"
#include "gui_test_support.h"

namespace orvelo::testing {
namespace {

TEST_F(MainWindowTest, RefusedPictureIsExplainedInTheTransferPane) {
    test::WorkingFolder folder;
    const struct {
        bool chinese;
        const char* prefix;
    } cases[] = {{false, "picture not used: "}, {true, "图片未采用："}};
    for (const auto& c : cases) {
        GuiOptions options;
        options.chinese = c.chinese;
        CorveloDlg& dlg = OpenWindow(options, false);
        m_dlg1* page = dlg.picturePage();
        PicturePageModel& model = dlg.model();
        ASSERT_TRUE(model.OpenPicture(
            test::testdata("jpeg/baseline/peacock_420_100x75.jpg").toStdString()));
        const PictureCanvas shown = page->Preview()->Frame();
        for (const char* bad :
             {"jpeg/refuse/prog_sof2_ijg_420.jpg", "gif/corrupt/wuffs_no_frames.gif", "x.bmp"}) {
            EXPECT_FALSE(model.OpenPicture(test::testdata(bad).toStdString()));
            const QString pane = dlg.PaneText(2);
            EXPECT_TRUE(pane.startsWith(QString::fromUtf8(c.prefix))) << pane.toStdString();
            // The reason follows the pane's own words once, not another prefix of its own.
            EXPECT_EQ(pane.count(QString::fromUtf8(c.prefix)), 1) << pane.toStdString();
            EXPECT_GT(pane.size(), QString::fromUtf8(c.prefix).size() + 10) << pane.toStdString();
            EXPECT_EQ(page->Preview()->Frame().pixels, shown.pixels) << bad;
        }
    }
}

// In Chinese the whole pane is Chinese: the reason too, not only the words before it. Only
// the file's own name and the system's words stay as they are.
TEST_F(MainWindowTest, RefusedPictureIsExplainedInChineseInChineseMode) {
    test::WorkingFolder folder;
    GuiOptions options;
    options.chinese = true;
    CorveloDlg& dlg = OpenWindow(options, false);
    PicturePageModel& model = dlg.model();
    test::write_bytes(folder.file("holiday.jpg"), {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    ASSERT_TRUE(QDir(folder.path()).mkdir("album.jpg"));
    const struct {
        QString picture;
        const char* pane;
    } cases[] = {
        {test::testdata("jpeg/refuse/prog_sof2_ijg_420.jpg"),
         "图片未采用：渐进式 JPEG：不支持，请另存为基线 JPEG"},
        {test::testdata("jpeg/refuse/cmyk_sof0_adobe0_32x32.jpg"), "图片未采用：CMYK：不支持"},
        {test::testdata("gif/corrupt/wuffs_no_frames.gif"),
         "图片未采用：此 GIF 没有可显示的帧（文件为空或已损坏）"},
        {folder.file("holiday.jpg"), "图片未采用：此文件是 GIF，但扩展名为 .jpg"},
        {folder.file("album.jpg"), "图片未采用：不是普通文件（它是文件夹）"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(model.OpenPicture(c.picture.toStdString())) << c.picture.toStdString();
        EXPECT_EQ(dlg.PaneText(2).toStdString(), c.pane) << c.picture.toStdString();
    }
    EXPECT_FALSE(model.OpenPicture(folder.file("gone.jpg").toStdString()));
    EXPECT_EQ(dlg.PaneText(2),
              QString::fromUtf8("图片未采用：无法打开“%1”：%2")
                  .arg(folder.file("gone.jpg"), QString::fromLocal8Bit(std::strerror(ENOENT))));
    // "jpg.bin" that cannot be written: a folder of that name in the current folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir("jpg.bin"));
    for (const char* picture :
         {"jpeg/baseline/peacock_420_100x75.jpg", "gif/valid/giflib_treescap_87a_40x40.gif"}) {
        EXPECT_FALSE(model.OpenPicture(test::testdata(picture).toStdString())) << picture;
        EXPECT_EQ(dlg.PaneText(2).toStdString(), "图片未采用：“jpg.bin”是文件夹，请给出文件名")
            << picture;
    }
}

}  // namespace
}  // namespace orvelo::testing
