#include "win32/picture_page.h"

#include <algorithm>

#include <windowsx.h>

#include "app/texts/choice_texts.h"
#include "app/texts/page_texts.h"
#include "platform/trace.h"
#include "win32/dpi.h"
#include "win32/focus.h"
#include "win32/page_captions.h"
#include "win32/preview.h"
#include "win32/resource.h"
#include "win32/theme.h"

namespace orvelo::win32 {

namespace {

// Between the preview and its frame, and between the preview and the line under it.
constexpr int kGap = 4;
// Under the preview: the choices, the GIF line and a line or two of the note, at 96 dpi.
constexpr int kRoomUnder = 120;
// The button column: moved right to make room for the device's screen.
constexpr int kButtonColumn[] = {IDC_OPEN_PICTURE, IDC_SEND_PICTURE,    IDC_SYNC_TIME,
                                 IDC_FORMAT,       IDC_PICTURE_OR_TIME, IDC_BUTTON6};
constexpr int kChoiceControls[] = {IDC_FIT_LABEL, IDC_FIT_MODE, IDC_BACKGROUND, IDC_SMOOTH,
                                   IDC_GIF_FIT};

// The area of `child` in the client coordinates of `parent`.
RECT child_rect(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The size of a child window.
SIZE child_size(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The width of a control's text in its own font.
int text_width(HWND control) {
    const std::wstring text = widen(window_text(control));
    HDC dc = GetDC(control);
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// Moves `child` to (x, y), keeping its size.
void move_to(HWND child, int x, int y) {
    SetWindowPos(child, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A `size` swatch of `rgb`, framed so that a colour like the button's own is still seen.
HBITMAP swatch_bitmap(HWND button, SIZE size, uint32_t rgb) {
    HDC screen = GetDC(button);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, size.cx, size.cy};
    HBRUSH fill = CreateSolidBrush(colour_ref(rgb));
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWTEXT));
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(button, screen);
    return bitmap;
}

// A tip for `control`, shown when the mouse rests on it: for a control that shows no words.
void add_tip(HWND dialog, HWND control, const std::wstring& tip) {
    HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                dialog, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (tips == nullptr) return;
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = dialog;
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = const_cast<wchar_t*>(tip.c_str());
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

m_dlg1::m_dlg1(PicturePageModel& model, bool deviceScreen)
    : m_model(model),
      m_fileChooser(&system_file_chooser()),
      m_colourChooser(&system_colour_chooser()),
      m_showDevice(deviceScreen) {}

m_dlg1::~m_dlg1() {
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
    if (m_swatch != nullptr) DeleteObject(m_swatch);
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
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            return self->OnMouse(message, lParam) ? TRUE : FALSE;
        case WM_SETCURSOR: {
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(hwnd, &at);
            if (!self->m_cropDrag || !PtInRect(&self->m_preview, at)) return FALSE;
            // The picture can be taken and moved.
            SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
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
    set_page_captions(m_hwnd, picture_page_description());
    HWND fit = GetDlgItem(m_hwnd, IDC_FIT_MODE);
    SendMessageW(fit, CB_RESETCONTENT, 0, 0);
    for (FitMode mode : kFitModes)
        SendMessageW(fit, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(widen(fit_mode_text(mode)).c_str()));
    // The colour button shows a swatch: its caption is its name, which a tip shows too.
    add_tip(m_hwnd, GetDlgItem(m_hwnd, IDC_BACKGROUND),
            widen(choice_text(ChoiceText::BackgroundName)));
    use_tab_background(m_hwnd);
    // After the choices in the tab order, as in the Qt window.
    m_previewControl.Create(m_hwnd, IDC_PREVIEW, widen(page_text(PageText::PreviewName)),
                            GetDlgItem(m_hwnd, IDC_GIF_FIT));
    m_previewControl.onArrow = [this](int dx, int dy) { MoveCrop(dx, dy); };
    if (m_showDevice) {
        // Room for the device's screen between the preview and the buttons: as wide as the
        // preview at this density, and a gap on each side.
        const int dpi = window_dpi(m_hwnd);
        Widen(kCanvasWidth * whole_factor(dpi) + scale(4 * kGap, dpi));
        ShowWindow(GetDlgItem(m_hwnd, IDC_DEVICE_LABEL), SW_SHOW);
    }
    ShowChoices(m_model.Choices());
    Arrange(window_dpi(m_hwnd));
}

void m_dlg1::Widen(int dx) {
    for (int id : kButtonColumn) {
        const RECT r = child_rect(m_hwnd, GetDlgItem(m_hwnd, id));
        move_to(GetDlgItem(m_hwnd, id), r.left + dx, r.top);
    }
    const SIZE page = child_size(m_hwnd);
    SetWindowPos(m_hwnd, nullptr, 0, 0, page.cx + dx, page.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void m_dlg1::GrowForPreview(int dpi, int besides) {
    // The template is laid out for the preview at its own size; at a density whose whole
    // factor is larger than the template's scale (144 dpi draws it twice as large), the page
    // grows to the right and downwards rather than the preview shrinking back to one.
    const int factor = whole_factor(dpi);
    const int gap = scale(kGap, dpi);
    const RECT buttons = child_rect(m_hwnd, GetDlgItem(m_hwnd, IDC_OPEN_PICTURE));
    const int right = scale(128, dpi) + kCanvasWidth * factor + 2 * gap + besides;
    if (right > buttons.left) Widen(right - buttons.left);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const int bottom = scale(64, dpi) + kCanvasHeight * factor + scale(kRoomUnder, dpi);
    if (bottom > client.bottom) {
        const SIZE page = child_size(m_hwnd);
        SetWindowPos(m_hwnd, nullptr, 0, 0, page.cx, page.cy + bottom - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void m_dlg1::Arrange(int dpi) {
    // The preview (and the device's screen beside it) stays left of the button column and
    // above the page's bottom edge, with room under it for the choices, the GIF line and a
    // line or two of the note.
    const int gap = scale(kGap, dpi);
    const int besides = m_showDevice ? kCanvasWidth * whole_factor(dpi) + 4 * gap : 0;
    GrowForPreview(dpi, besides);
    // The row of choices, left of the button column too.
    const ChoiceRow row = MeasureChoices(dpi);
    const int rowRight = scale(128, dpi) + row.width + 2 * gap;
    const int column = child_rect(m_hwnd, GetDlgItem(m_hwnd, IDC_OPEN_PICTURE)).left;
    if (rowRight > column) Widen(rowRight - column);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const RECT buttons = child_rect(m_hwnd, GetDlgItem(m_hwnd, IDC_OPEN_PICTURE));
    RECT room{0, 0, buttons.left - 2 * gap - besides, client.bottom - scale(kRoomUnder, dpi)};
    m_preview = preview_rect(dpi, room);
    m_previewControl.Place(m_preview);
    m_deviceRect = RECT{};
    if (m_showDevice) {
        const int left = m_preview.right + 4 * gap;
        m_deviceRect =
            RECT{left, m_preview.top, left + m_preview.right - m_preview.left, m_preview.bottom};
        HWND label = GetDlgItem(m_hwnd, IDC_DEVICE_LABEL);
        const SIZE size = child_size(label);
        MoveWindow(label, left, m_preview.top - size.cy - 2 * gap, m_deviceRect.right - left,
                   size.cy, TRUE);
    }
    PlaceChoices(dpi, row);
    int next = m_preview.bottom + 3 * gap + row.fit.cy + 2 * gap;
    const int lineWidth = buttons.left - 2 * gap - m_preview.left;
    if (m_gifLine) {
        // The line beside its "fit to screen", which stands in the button column.
        HWND line = GetDlgItem(m_hwnd, IDC_GIF_LINE);
        const int height = child_size(line).cy;
        MoveWindow(line, m_preview.left, next, lineWidth, height, TRUE);
        move_to(GetDlgItem(m_hwnd, IDC_GIF_FIT), buttons.left, next);
        next += height + gap;
    }
    MoveWindow(GetDlgItem(m_hwnd, IDC_PICTURE_NOTE), m_preview.left, next, lineWidth,
               std::max<int>(client.bottom - gap - next, 0), TRUE);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

m_dlg1::ChoiceRow m_dlg1::MeasureChoices(int dpi) const {
    const int gap = scale(kGap, dpi);
    HWND fitLabel = GetDlgItem(m_hwnd, IDC_FIT_LABEL);
    HWND smooth = GetDlgItem(m_hwnd, IDC_SMOOTH);
    ChoiceRow row{};
    row.fit = child_size(GetDlgItem(m_hwnd, IDC_FIT_MODE));
    // The label as wide as its text, so that it stands by the choice it names; "smooth" as wide
    // as its box and text, so that the row is no wider than it must be.
    row.label = SIZE{text_width(fitLabel) + gap, child_size(fitLabel).cy};
    row.swatch = SIZE{row.fit.cy * 3 / 2, row.fit.cy};
    row.smooth = SIZE{system_metric(SM_CXMENUCHECK, dpi) + 2 * gap + text_width(smooth),
                      child_size(smooth).cy};
    row.width = row.label.cx + gap + row.fit.cx + gap + row.swatch.cx + 4 * gap + row.smooth.cx;
    return row;
}

void m_dlg1::PlaceChoices(int dpi, const ChoiceRow& row) {
    // In a row under the preview, each centred on the fit choice's height: the fit choice with
    // its label and its background's swatch, then "smooth".
    const int gap = scale(kGap, dpi);
    const int top = m_preview.bottom + 3 * gap;
    int x = m_preview.left;
    MoveWindow(GetDlgItem(m_hwnd, IDC_FIT_LABEL), x, top + (row.fit.cy - row.label.cy) / 2,
               row.label.cx, row.label.cy, TRUE);
    x += row.label.cx + gap;
    move_to(GetDlgItem(m_hwnd, IDC_FIT_MODE), x, top);
    x += row.fit.cx + gap;
    MoveWindow(GetDlgItem(m_hwnd, IDC_BACKGROUND), x, top, row.swatch.cx, row.swatch.cy, TRUE);
    x += row.swatch.cx + 4 * gap;
    MoveWindow(GetDlgItem(m_hwnd, IDC_SMOOTH), x, top + (row.fit.cy - row.smooth.cy) / 2,
               row.smooth.cx, row.smooth.cy, TRUE);
    ShowBackground(m_background);
}

void m_dlg1::ShowBackground(uint32_t rgb) {
    m_background = rgb;
    HWND button = GetDlgItem(m_hwnd, IDC_BACKGROUND);
    RECT inside{};
    GetClientRect(button, &inside);
    const int margin = scale(5, window_dpi(m_hwnd));
    const SIZE size{std::max<int>(inside.right - 2 * margin, 1),
                    std::max<int>(inside.bottom - 2 * margin, 1)};
    HBITMAP swatch = swatch_bitmap(button, size, rgb);
    SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(swatch));
    if (m_swatch != nullptr) DeleteObject(m_swatch);
    m_swatch = swatch;
}

void m_dlg1::ShowChoices(const PictureChoices& choices) {
    SendDlgItemMessageW(m_hwnd, IDC_FIT_MODE, CB_SETCURSEL, static_cast<WPARAM>(choices.fit), 0);
    CheckDlgButton(m_hwnd, IDC_SMOOTH, choices.smooth ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hwnd, IDC_GIF_FIT, choices.gifFit ? BST_CHECKED : BST_UNCHECKED);
    set_item_text(m_hwnd, IDC_GIF_LINE, choices.gifLine);
    const bool gifLine = !choices.gifLine.empty();
    ShowWindow(GetDlgItem(m_hwnd, IDC_GIF_LINE), gifLine ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(m_hwnd, IDC_GIF_FIT), gifLine ? SW_SHOW : SW_HIDE);
    m_cropDrag = choices.cropDrag;
    m_previewControl.SetMovable(choices.cropDrag);
    if (choices.background != m_background || m_swatch == nullptr)
        ShowBackground(choices.background);
    if (gifLine != m_gifLine) {
        m_gifLine = gifLine;
        Arrange(window_dpi(m_hwnd));
    }
}

void m_dlg1::SetChoicesEnabled(bool enabled) {
    for (int id : kChoiceControls) enable_item_keeping_focus(m_hwnd, id, enabled);
}

void m_dlg1::SetDeviceScreen(const PictureCanvas& screen) {
    m_deviceScreen = screen;
    if (m_hwnd == nullptr || !m_showDevice) return;
    HDC dc = GetDC(m_hwnd);
    draw_preview(dc, m_deviceScreen, m_deviceRect);
    ReleaseDC(m_hwnd, dc);
}

void m_dlg1::OnChoice(int id, int code) {
    switch (id) {
        case IDC_FIT_MODE:
            if (code == CBN_SELCHANGE) {
                const auto index =
                    static_cast<int>(SendDlgItemMessageW(m_hwnd, IDC_FIT_MODE, CB_GETCURSEL, 0, 0));
                if (index >= 0) m_model.ChooseFit(static_cast<FitMode>(index));
            }
            break;
        case IDC_SMOOTH:
            if (code == BN_CLICKED)
                m_model.ChooseSmooth(IsDlgButtonChecked(m_hwnd, IDC_SMOOTH) == BST_CHECKED);
            break;
        case IDC_GIF_FIT:
            if (code == BN_CLICKED)
                m_model.ChooseGifFit(IsDlgButtonChecked(m_hwnd, IDC_GIF_FIT) == BST_CHECKED);
            break;
        case IDC_BACKGROUND:
            if (code == BN_CLICKED) OnBackground();
            break;
        default:
            break;
    }
}

void m_dlg1::OnBackground() {
    // A press that reaches the button while the model has it off (automation can) asks nothing.
    if (!m_model.Enabled(PageControl::Choices)) return;
    const std::optional<uint32_t> chosen =
        m_colourChooser->ChooseColour(GetAncestor(m_hwnd, GA_ROOT), m_model.Options().background);
    if (!chosen) return;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m_model.ChooseBackground(*chosen);
    SetCursor(previous);
}

void m_dlg1::MoveCrop(int dx, int dy) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m_model.MoveCrop(dx, dy);
    SetCursor(previous);
}

bool m_dlg1::OnMouse(UINT message, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_LBUTTONDOWN:
            if (!m_cropDrag || !PtInRect(&m_preview, at)) return false;
            // The arrow keys move it on from there.
            SetFocus(m_previewControl.hwnd());
            m_dragging = true;
            m_pressedAt = at;
            SetCapture(m_hwnd);
            return true;
        case WM_MOUSEMOVE: {
            if (!m_dragging) return false;
            // Page pixels to canvas pixels: the preview is drawn at a whole factor.
            const double factor =
                static_cast<double>(m_preview.right - m_preview.left) / kCanvasWidth;
            m_model.DragCrop((at.x - m_pressedAt.x) / factor, (at.y - m_pressedAt.y) / factor);
            return true;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (!m_dragging) return false;
            m_dragging = false;
            if (message == WM_LBUTTONUP) ReleaseCapture();
            {
                HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                m_model.DropCrop();
                SetCursor(previous);
            }
            return true;
        default:
            return false;
    }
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
        case IDC_FIT_MODE:
        case IDC_BACKGROUND:
        case IDC_SMOOTH:
        case IDC_GIF_FIT:
            OnChoice(id, code);
            break;
        case IDC_PICTURE_KIND:
            // A drop-down list: its choice is always one of its items.
            if (code == CBN_SELCHANGE)
                m_model.ChoosePictureKind(static_cast<int>(
                    SendDlgItemMessageW(m_hwnd, IDC_PICTURE_KIND, CB_GETCURSEL, 0, 0)));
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
    // The preview control draws the picture; around its frame the page shows that it has the
    // keyboard focus.
    if (GetFocus() == m_previewControl.hwnd()) {
        RECT focus = frame;
        InflateRect(&focus, 2, 2);
        DrawFocusRect(dc, &focus);
    }
    if (m_showDevice) {
        RECT device{m_deviceRect.left - gap, m_deviceRect.top - gap, m_deviceRect.right + gap,
                    m_deviceRect.bottom + gap};
        FrameRect(dc, &device, GetSysColorBrush(COLOR_BTNSHADOW));
        draw_preview(dc, m_deviceScreen, m_deviceRect);
    }
    EndPaint(m_hwnd, &ps);
}

void m_dlg1::SetFrame(const PictureCanvas& frame) {
    m_previewControl.SetFrame(frame);
}

void m_dlg1::SetNote(const std::string& textUtf8) {
    set_item_text(m_hwnd, IDC_PICTURE_NOTE, textUtf8);
}

void m_dlg1::SetButtonEnabled(int id, bool enabled) {
    // The button a download turns off is often the one just pressed: the keyboard moves on.
    enable_item_keeping_focus(m_hwnd, id, enabled);
}

void m_dlg1::SetFileChooser(FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &system_file_chooser();
}

void m_dlg1::SetColourChooser(ColourChooser* chooser) {
    m_colourChooser = chooser != nullptr ? chooser : &system_colour_chooser();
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
