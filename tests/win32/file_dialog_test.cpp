// The system's open-file dialogs of the picture page and the firmware dialog: their filters,
// and a file typed into them and confirmed, as a user picks one.
#include <fstream>

#include "app/texts/window_texts.h"
#include "support/test_files.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

TEST(FileFilterTest, EachDialogListsItsOwnExtensions) {
    using namespace std::string_literals;
    EXPECT_EQ(file_filter(FileKind::Picture),
              L"图片文件(*.jpg;*.jpeg;*.gif)\0*.jpg;*.jpeg;*.gif\0\0"s);
    EXPECT_EQ(file_filter(FileKind::Firmware), L"Area(*.lin;*.img)\0*.lin;*.img\0\0"s);
}

// The explorer-style dialog's file name box (cmb13) and its type list (cmb1).
constexpr int kFileNameBox = 0x47c;
constexpr int kFileTypeList = 0x470;

// Types `path` into the open-file dialog and confirms it; reads the type list's entry first.
std::function<void(HWND)> type_and_open(const std::string& path, std::string& filterShown) {
    return [&filterShown, path](HWND dlg) {
        // The dialog fills its controls after it shows: wait until the type list has its entry.
        for (int i = 0; i < 200 && text_of(GetDlgItem(dlg, kFileTypeList)).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        filterShown = text_of(GetDlgItem(dlg, kFileTypeList));
        // The name box is a combo box (an extended one in some versions) around an edit field.
        HWND box = GetDlgItem(dlg, kFileNameBox);
        HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr);
        if (HWND inner = FindWindowExW(box, nullptr, L"ComboBox", nullptr))
            edit = FindWindowExW(inner, nullptr, L"Edit", nullptr);
        SendMessageW(edit != nullptr ? edit : box, WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(widen(path).c_str()));
        PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // A name the dialog does not take leaves it open: cancel it rather than hang.
        for (int i = 0; i < 500 && IsWindow(dlg); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (IsWindow(dlg)) {
            ADD_FAILURE() << "the dialog did not take " << path;
            PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    };
}

TEST_F(WindowTest, PictureChosenInTheSystemDialogIsTaken) {
    OpenWindow({}, false);
    m_dlg->picturePage().SetFileChooser(nullptr);  // the system's dialog
    // A Chinese name in the test's folder, as a user's picture would be named.
    const std::vector<uint8_t> photo =
        test::read_file_bytes(test::testdata_path("jpeg/baseline/peacock_420_100x75.jpg"));
    std::ofstream(path_from_utf8(InFolder("孔雀.jpg")), std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.data()),
               static_cast<std::streamsize>(photo.size()));
    std::string filterShown;
    NextDialog dialog(m_dlg->hwnd(), type_and_open(InFolder("孔雀.jpg"), filterShown));
    click(Page(), IDC_OPEN_PICTURE);
    dialog.Wait();
    EXPECT_TRUE(dialog.Seen());
    EXPECT_EQ(filterShown, window_text(WindowText::PictureFilter));
    EXPECT_FALSE(test::read_file_bytes(InFolder("jpg.bin")).empty());
    // The dialog did not move the current folder, where "jpg.bin" is written.
    EXPECT_EQ(std::filesystem::current_path(), path_from_utf8(InFolder("")).parent_path());
}

TEST_F(WindowTest, FirmwareChosenInTheSystemDialogIsTaken) {
    OpenWindow({}, false);
    WriteFile("update.img", 100);
    m_dlg->firmwareDlg().SetFileChooser(nullptr);
    std::string filterShown, chosen;
    NextDialog outer(m_dlg->hwnd(), [&](HWND dlg) {
        NextDialog inner(dlg, type_and_open(InFolder("update.img"), filterShown));
        // Pressed from here, the press waits for the open-file dialog, which `inner` answers.
        click(dlg, IDC_OPEN_FIRMWARE);
        inner.Wait();
        chosen = text_of(GetDlgItem(dlg, IDC_FIRMWARE_FILE));
        PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
    outer.Wait();
    EXPECT_EQ(filterShown, window_text(WindowText::FirmwareFilter));
    EXPECT_EQ(chosen, InFolder("update.img"));
}

}  // namespace
}  // namespace orvelo::win32::testing
