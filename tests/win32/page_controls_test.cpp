// Both pages of orvelo.exe as their description says, and the keyboard on them: every
// described control stands at its identifier, is of its kind and shows its caption in the
// window's language; the picture-kind box is a list that a stray key cannot empty; and the
// focus survives the controls a download turns off.
#include "app/page_controls.h"
#include "app/texts/status_texts.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::seconds;

std::wstring class_of(HWND control) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return name;
}

bool is_kind(HWND control, ControlKind kind) {
    const std::wstring name = class_of(control);
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    switch (kind) {
        case ControlKind::kButton:
            return name == L"Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
        case ControlKind::kCheckBox:
            return name == L"Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
        case ControlKind::kLabel:
            return name == L"Static";
        case ControlKind::kComboBox:
            return name == L"ComboBox";
        case ControlKind::kColourButton:
            return name == L"Button" && (GetWindowLongPtrW(control, GWL_STYLE) & BS_BITMAP) != 0;
    }
    return false;
}

TEST_F(WindowTest, BothPagesShowTheirDescriptionInTheWindowsLanguage) {
    for (const Language language : {Language::kEnglish, Language::kChinese}) {
        SCOPED_TRACE(language == Language::kChinese ? "Chinese" : "English");
        WindowOptions options;
        options.chinese = language == Language::kChinese;
        options.testPage = true;
        OpenWindow(options, false);
        const std::pair<HWND, const PageDescription*> pages[] = {
            {Page(), &picture_page_description()},
            {m_dlg->iconPage().hwnd(), &test_page_description()},
        };
        for (const auto& [page, description] : pages) {
            for (const PageControlInfo& control : description->controls) {
                SCOPED_TRACE(control.id);
                HWND item = GetDlgItem(page, control.id);
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(is_kind(item, control.kind));
                if (has_caption(control)) {
                    EXPECT_EQ(text_of(item), control_caption(control, language));
                }
            }
        }
    }
}

TEST_F(WindowTest, PictureKindBoxIsAListThatTypingCannotEmpty) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    const std::vector<uint8_t> picture = WriteFile("jpg.bin", 3000);
    HWND combo = GetDlgItem(Page(), IDC_PICTURE_KIND);
    EXPECT_EQ(GetWindowLongPtrW(combo, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    // Focus starts there; a stray key typed into it leaves the chosen item chosen, and "send
    // file" still sends to the picture loop.
    SetFocus(combo);
    for (const wchar_t key : {L'x', L'7', L' '}) SendMessageW(combo, WM_CHAR, key, 0);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(m_dlg->model().PictureKindIndex(), 1);
    click(Page(), IDC_SEND_PICTURE);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::string pane = Pane(kStatusPaneTransfer);
            return pane == text(Text::PictureOk) || pane == text(Text::PictureFail);
        },
        seconds(60)));
    EXPECT_EQ(Pane(kStatusPaneTransfer), text(Text::PictureOk));
    EXPECT_EQ(m_device->State().pictures[2], picture);
}

TEST_F(WindowTest, FocusOnAControlADownloadTurnsOffMovesOnAndStays) {
    // At the real device's pace, so that the download lasts while the test looks.
    OpenWindow({}, true, sim::SimOptions{.usbTiming = true});
    ASSERT_TRUE(WaitConnected());
    HWND window = m_dlg->hwnd();
    SetForegroundWindow(window);
    // The focus where the keyboard still reaches: on an enabled control of the window. Under
    // Wine another process's window on the same display can take the activation while the
    // download runs, and an inactive window has no focus whatever it did: it is brought back
    // first, as the user would click it, and its dialog gives back the control it last had the
    // focus on (a control turned off while holding the focus would be given back, and fail).
    const auto keyboard_alive = [&] {
        if (GetForegroundWindow() != window) {
            SetForegroundWindow(window);
            PumpUntil([&] { return GetForegroundWindow() == window && GetFocus() != nullptr; },
                      seconds(2));
        }
        HWND focus = GetFocus();
        return focus != nullptr && IsWindowEnabled(focus) && IsChild(window, focus);
    };
    const int controls[] = {IDC_SEND_PICTURE, IDC_FIT_MODE};
    for (const int id : controls) {
        SCOPED_TRACE(id);
        WriteFile("jpg.bin", 40000);
        SetFocus(GetDlgItem(Page(), id));
        ASSERT_EQ(GetFocus(), GetDlgItem(Page(), id));
        click(Page(), IDC_SEND_PICTURE);
        ASSERT_TRUE(PumpUntil([&] { return Progress() > 0 && Progress() < 100; }));
        ASSERT_FALSE(IsWindowEnabled(GetDlgItem(Page(), id)));
        EXPECT_TRUE(keyboard_alive()) << GetFocus();
        ASSERT_TRUE(WaitForPane(kStatusPaneTransfer, text(Text::PictureOk), seconds(60)));
        EXPECT_TRUE(keyboard_alive()) << GetFocus();
    }
}

}  // namespace
}  // namespace orvelo::win32::testing
