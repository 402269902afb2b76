// The picture page inside the started main window: a refused picture is explained once in the
// transfer pane, in the window's language, and the page's preview keeps what it showed.
#include <QDir>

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
        if (m_dlg) m_dlg->ShutDown();
        m_dlg.reset();
        CorveloDlg& dlg = OpenWindow(options, false);
        m_dlg1* page = dlg.picturePage();
        ASSERT_TRUE(page->OpenPicture(test::testdata("jpeg/baseline/peacock_420_100x75.jpg")));
        const PictureCanvas shown = page->Preview()->Frame();
        for (const char* bad :
             {"jpeg/refuse/prog_sof2_ijg_420.jpg", "gif/corrupt/wuffs_no_frames.gif", "x.bmp"}) {
            EXPECT_FALSE(page->OpenPicture(test::testdata(bad)));
            const QString pane = dlg.PaneText(2);
            EXPECT_TRUE(pane.startsWith(QString::fromUtf8(c.prefix))) << pane.toStdString();
            // The reason follows the pane's own words once, not another prefix of its own.
            EXPECT_EQ(pane.count(QString::fromUtf8(c.prefix)), 1) << pane.toStdString();
            EXPECT_GT(pane.size(), QString::fromUtf8(c.prefix).size() + 10) << pane.toStdString();
            EXPECT_EQ(page->Preview()->Frame().pixels, shown.pixels) << bad;
        }
    }
}

}  // namespace
}  // namespace orvelo::testing
