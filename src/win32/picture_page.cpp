#include "win32/picture_page.h"

#include "app/texts/page_texts.h"
#include "platform/trace.h"
#include "win32/dpi.h"
#include "win32/preview.h"
#include "win32/resource.h"
#include "win32/theme.h"

namespace orvelo::win32 {

namespace {

// Between the preview and its frame, and between the preview and the line under it.
constexpr int kGap = 4;

// The area of `child` in the client coordinates of `parent`.
RECT child_rect(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

m_dlg1::m_dlg1(PicturePageModel& model) : m_model(model), m_fileChooser(&system_file_chooser()) {}

m_dlg1::~m_dlg1() {
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
}

bool m_dlg1::Create(HWND parent) {
    m_hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PICTURE_PAGE),
                                parent, &m_dlg1::DialogProc, reinterpret_cast<LPARAM>(this));
    return m_hwnd != nullptr;
}

INT_PTR CALLBACK m_dlg1::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        auto* self = reinterpret_cast<m_dlg1*>(lParam);
        self->m_hwnd = hwnd;
        self->OnInitDialog();
        return FALSE;
    }
    auto* self = reinterpret_cast<m_dlg1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            self->OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_PAINT:
            self->OnPaint();
            return TRUE;
        case WM_DPICHANGED_AFTERPARENT:
            self->Arrange(window_dpi(hwnd));
            return TRUE;
        default:
            return FALSE;
    }
}

void m_dlg1::OnInitDialog() {
    trace("OnInitDialog\r\n");
    HWND combo = GetDlgItem(m_hwnd, IDC_PICTURE_KIND);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (PageText id : {PageText::PowerOnPicture, PageText::PlayLoopPicture})
        SendMessageW(combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(widen(page_text(id)).c_str()));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(m_model.PictureKindIndex()), 0);
    set_item_text(m_hwnd, IDC_OPEN_PICTURE, page_text(PageText::OpenPicture));
    set_item_text(m_hwnd, IDC_SEND_PICTURE, page_text(PageText::SendPicture));
    set_item_text(m_hwnd, IDC_SYNC_TIME, page_text(PageText::SyncTime));
    set_item_text(m_hwnd, IDC_PICTURE_OR_TIME, page_text(PageText::PictureOrTime));
    set_item_text(m_hwnd, IDC_FORMAT, page_text(PageText::Format));
    use_tab_background(m_hwnd);
    Arrange(window_dpi(m_hwnd));
}

void m_dlg1::Arrange(int dpi) {
    // The preview stays left of the button column and above the page's bottom edge, with
    // room under it for a line or two of the note.
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const RECT buttons = child_rect(m_hwnd, GetDlgItem(m_hwnd, IDC_OPEN_PICTURE));
    const int gap = scale(kGap, dpi);
    RECT room{0, 0, buttons.left - 2 * gap, client.bottom - scale(40, dpi)};
    m_preview = preview_rect(dpi, room);
    MoveWindow(GetDlgItem(m_hwnd, IDC_PICTURE_NOTE), m_preview.left, m_preview.bottom + 2 * gap,
               buttons.left - 2 * gap - m_preview.left,
               client.bottom - gap - (m_preview.bottom + 2 * gap), TRUE);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void m_dlg1::OnCommand(int id, int code) {
    switch (id) {
        case IDC_OPEN_PICTURE:
            if (code == BN_CLICKED) OnOpenPicture();
            break;
        case IDC_SEND_PICTURE:
            if (code == BN_CLICKED) m_model.SendPicture();
            break;
        case IDC_SYNC_TIME:
            if (code == BN_CLICKED) m_model.SyncTime();
            break;
        case IDC_FORMAT:
            if (code == BN_CLICKED) m_model.Format();
            break;
        case IDC_PICTURE_OR_TIME:
            if (code == BN_CLICKED) m_model.PictureOrTime();
            break;
        case IDC_PICTURE_KIND:
            // A text typed into the box's edit field leaves no item chosen.
            if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
                const auto index = static_cast<int>(
                    SendDlgItemMessageW(m_hwnd, IDC_PICTURE_KIND, CB_GETCURSEL, 0, 0));
                m_model.ChoosePictureKind(code == CBN_EDITCHANGE ? -1 : index);
            }
            break;
        default:
            // "Button6" has no action: it keeps its place and its caption only.
            break;
    }
}

void m_dlg1::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    // A frame around the preview, so that an empty white one is seen on a white page.
    const int gap = 1;
    RECT frame{m_preview.left - gap, m_preview.top - gap, m_preview.right + gap,
               m_preview.bottom + gap};
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    draw_preview(dc, m_canvas, m_preview);
    EndPaint(m_hwnd, &ps);
}

void m_dlg1::SetFrame(const PictureCanvas& frame) {
    m_canvas = frame;
    if (m_hwnd == nullptr) return;
    // Drawn at once: an animation's frames must not wait behind other painting.
    HDC dc = GetDC(m_hwnd);
    draw_preview(dc, m_canvas, m_preview);
    ReleaseDC(m_hwnd, dc);
}

void m_dlg1::SetNote(const std::string& textUtf8) {
    set_item_text(m_hwnd, IDC_PICTURE_NOTE, textUtf8);
}

void m_dlg1::SetButtonEnabled(int id, bool enabled) {
    EnableWindow(GetDlgItem(m_hwnd, id), enabled ? TRUE : FALSE);
}

void m_dlg1::SetFileChooser(FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &system_file_chooser();
}

void m_dlg1::OnOpenPicture() {
    // A press that reaches a button while the model has it off (automation can) asks nothing.
    if (!m_model.Enabled(PageControl::OpenPicture)) return;
    const std::string path =
        m_fileChooser->ChooseFileToOpen(GetAncestor(m_hwnd, GA_ROOT), FileKind::Picture);
    if (path.empty()) return;
    OpenPicture(path);
}

void m_dlg1::OpenPicture(const std::string& pathUtf8) {
    // The busy cursor for as long as the picture is read, converted and written.
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m_model.OpenPicture(pathUtf8);
    SetCursor(previous);
}

}  // namespace orvelo::win32
