/*
 * Turns the main window's messages into calls on the session, the pages and the dialogs, and
 * carries out what the page model asks to be shown. DialogProc finds the object through the
 * window's user data and OnMessage sorts the messages. SizeToPage works out the smallest window
 * that fits and ArrangeChildren lays out whatever size the window has. Work from other threads
 * goes through the queue of RunLater and runs on the UI thread. The ways of closing meet in
 * ShutDown, after which queued work, message boxes, menu commands and drops are ignored.
 */
#include "win32/corvelo_dlg.h"

#include <algorithm>

#include "app/texts/status_texts.h"
#include "app/texts/window_texts.h"
#include "platform/trace.h"
#include "win32/about_dlg.h"
#include "win32/dpi.h"
#include "win32/registry_settings.h"
#include "win32/resource.h"

namespace orvelo::win32 {

namespace {

// WM_APP + 10 is WM_APP_TERMINATE in the header; a new private message needs a number of its own
// beside these.
constexpr UINT WM_APP_RUN_LATER = WM_APP + 11;
constexpr UINT WM_APP_DPI_CHANGED = WM_APP + 12;
// These serve both as the positions at which the tabs are inserted and as the values TCM_GETCURSEL
// gives back, so the insertion order in CreateTabs must match them.
constexpr int kTabPicture = 0;
constexpr int kTabIcons = 1;
// The tab image's size at 96 dots per inch.
constexpr int kTabImage = 24;
// Room around a pane's text: the pane's borders and a little air.
constexpr int kPanePadding = 24;

// The size of a window, borders included.
SIZE window_size(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

CorveloDlg::CorveloDlg(const WindowOptions& options)
    : CorveloDlg(options, std::make_unique<RegistrySettings>()) {}

CorveloDlg::CorveloDlg(const WindowOptions& options, std::unique_ptr<Settings> settings)
    : m_options(options), m_session(*this, options, std::move(settings)) {}

// The order matters: the session stops first, then the window loses its pointer to this object, so
// that messages sent during DestroyWindow no longer reach it. The images and icons go last, since
// the window and its tab control use them until they are gone.
CorveloDlg::~CorveloDlg() {
    ShutDown();
    if (m_hwnd != nullptr) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    if (m_tabImages != nullptr) ImageList_Destroy(m_tabImages);
    for (HICON icon : m_icons)
        if (icon != nullptr) DestroyIcon(icon);
}

bool CorveloDlg::Create() {
    m_hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ORVELO_DIALOG),
                                nullptr, &CorveloDlg::DialogProc, reinterpret_cast<LPARAM>(this));
    // The pages are made while WM_INITDIALOG is handled, inside CreateDialogParamW, so their
    // handles can be checked as soon as it returns.
    return m_hwnd != nullptr && m_picturePage.hwnd() != nullptr && m_iconPage.hwnd() != nullptr;
}

void CorveloDlg::Show() {
    ShowWindow(m_hwnd, SW_SHOW);
    UpdateWindow(m_hwnd);
}

INT_PTR CALLBACK CorveloDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        auto* self = reinterpret_cast<CorveloDlg*>(lParam);
        // Set here because CreateDialogParamW has not returned yet and OnInitDialog already needs
        // the handle.
        self->m_hwnd = hwnd;
        self->OnInitDialog();
        return TRUE;
    }
    // Null for messages that arrive before WM_INITDIALOG and after the destructor has cleared it;
    // those get the dialog manager's default handling.
    auto* self = reinterpret_cast<CorveloDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CorveloDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id >= ID_MENU_UPDATE && id <= ID_MENU_LAST) {
                OnMenuCommand(id);
            } else if (id == IDCANCEL) {
                // Esc: the same steps as the close box.
                OnClose();
            }
            // Enter (IDOK) closes nothing: the window ends only by the ways of closing.
            return TRUE;
        }
        case WM_SYSCOMMAND:
            // The system uses the low four bits of a WM_SYSCOMMAND value for itself, so they are
            // masked off before comparing.
            if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
                OnAbout();
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom == IDC_TAB && header->code == TCN_SELCHANGE) OnTabSelChange();
            return TRUE;
        }
        case WM_CLOSE:
            OnClose();
            return TRUE;
        case WM_QUERYENDSESSION:
            // Log-off may go ahead; the shutdown steps run when it does (WM_ENDSESSION).
            SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        // A wParam of FALSE means that the log-off was called off, and the window carries on as
        // before.
        case WM_ENDSESSION:
            // The process ends once this returns: everything is stopped and joined first.
            if (wParam != FALSE) {
                m_session.CloseWithoutAsking();
                ShutDown();
            }
            return TRUE;
        case WM_APP_TERMINATE:
            RequestClose();
            return TRUE;
        case WM_APP_RUN_LATER:
            RunPendingLater();
            return TRUE;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return TRUE;
        case WM_SIZE:
            ArrangeChildren();
            return TRUE;
        case WM_GETMINMAXINFO: {
            // The system's own minimum stands where it is larger. Until SizeToPage has run,
            // m_minSize is 0 by 0 and limits nothing.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, m_minSize.cx);
            info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, m_minSize.cy);
            return TRUE;
        }
        case WM_DPICHANGED:
            // The dialog manager scales the templates' fonts and controls and moves the window
            // to the suggested place; what the code made itself follows once it has.
            PostMessageW(m_hwnd, WM_APP_DPI_CHANGED, 0, 0);
            return FALSE;
        case WM_APP_DPI_CHANGED:
            OnDpiChanged();
            return TRUE;
        // One of the few messages whose answer a dialog procedure returns directly, not through
        // DWLP_MSGRESULT.
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_icons[0]);
        default:
            return FALSE;
    }
}

// SizeToPage measures the tab control, the pages and the status bar, so it comes after the steps
// that make them. The model is shown after that, when the controls it draws on exist.
void CorveloDlg::OnInitDialog() {
    if (HMENU system = GetSystemMenu(m_hwnd, FALSE)) {
        const std::wstring about = widen(window_text(WindowText::AboutItem));
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(system, MF_STRING, IDM_ABOUTBOX, about.c_str());
    }
    SetIcons();
    SetWindowTextW(m_hwnd, L"QUORVANE");
    CreateMenuBar();
    m_tab = GetDlgItem(m_hwnd, IDC_TAB);
    m_progress = GetDlgItem(m_hwnd, IDC_PROGRESS);
    CreateTabs();
    CreateStatusBar();
    SizeToPage();
    model().Show();
    DragAcceptFiles(m_hwnd, TRUE);
}

// Overwrites the handles without destroying the earlier ones; a caller that runs it again must
// keep those and destroy them itself, as OnDpiChanged does.
void CorveloDlg::SetIcons() {
    const int dpi = window_dpi(m_hwnd);
    m_icons[0] = program_icon(system_metric(SM_CXICON, dpi));
    m_icons[1] = program_icon(system_metric(SM_CXSMICON, dpi));
    if (m_icons[0] != nullptr)
        SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icons[0]));
    if (m_icons[1] != nullptr)
        SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icons[1]));
}

void CorveloDlg::CreateMenuBar() {
    m_menuBar = CreateMenu();
    HMENU popMenu1 = CreatePopupMenu();
    const std::wstring update = widen(text(Text::MenuUpdate));
    AppendMenuW(m_menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(popMenu1), update.c_str());
    AppendMenuW(popMenu1, MF_STRING, ID_MENU_UPDATE, update.c_str());
    // The window owns the menu from here and destroys it with itself.
    SetMenu(m_hwnd, m_menuBar);
}

void CorveloDlg::CreateTabs() {
    // The pages are children of the tab control; keyboard navigation walks into them.
    SetWindowLongPtrW(m_tab, GWL_EXSTYLE,
                      GetWindowLongPtrW(m_tab, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    LoadTabImages();

    std::wstring picture = widen(text(Text::TabPicture));
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = picture.data();
    // No image yet: UpdateTabImages gives the image to the selected tab at the end.
    item.iImage = -1;
    SendMessageW(m_tab, TCM_INSERTITEMW, kTabPicture, reinterpret_cast<LPARAM>(&item));
    // Without the test page there is a single tab, at kTabPicture.
    if (m_options.testPage) {
        std::wstring icons = widen(window_text(WindowText::TestTab));
        item.pszText = icons.data();
        SendMessageW(m_tab, TCM_INSERTITEMW, kTabIcons, reinterpret_cast<LPARAM>(&item));
    }

    m_picturePage.Create(m_tab);
    // Made even when its tab is absent, since Create counts a missing page as a failure; without a
    // tab to select it, it stays hidden.
    m_iconPage.Create(m_tab);
    SendMessageW(m_tab, TCM_SETCURSEL, kTabPicture, 0);
    ShowWindow(m_picturePage.hwnd(), SW_SHOW);
    ShowWindow(m_iconPage.hwnd(), SW_HIDE);
    UpdateTabImages(kTabPicture);
}

// The image list's cell and the bitmap must agree in size: factor 1 gives 24 pixels and the small
// bitmap, factor 2 gives 48 and the large one. If the bitmap cannot be loaded, the list stays
// empty and the tabs show no image.
void CorveloDlg::LoadTabImages() {
    const int factor = whole_factor(window_dpi(m_hwnd));
    const int size = kTabImage * factor;
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32, 2, 2);
    auto bitmap = static_cast<HBITMAP>(LoadImageW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(factor > 1 ? IDB_TAB_IMAGE_48 : IDB_TAB_IMAGE),
        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap != nullptr) {
        // The list keeps a copy of the pixels, so the bitmap can be deleted straight away.
        ImageList_Add(images, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    // The tab control does not own its image list. It gets the new one before the old one is
    // destroyed, so it never holds a list that is gone.
    SendMessageW(m_tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    if (m_tabImages != nullptr) ImageList_Destroy(m_tabImages);
    m_tabImages = images;
}

void CorveloDlg::OnDpiChanged() {
    // The window's font is a new one at the new density; the status bar was given the old.
    SendMessageW(m_statusBar, WM_SETFONT, SendMessageW(m_hwnd, WM_GETFONT, 0, 0), FALSE);
    LoadTabImages();
    // SetIcons overwrites m_icons, so the old handles are copied first and destroyed after the new
    // icons have been set.
    const std::array<HICON, 2> old = m_icons;
    SetIcons();
    for (HICON icon : old)
        if (icon != nullptr) DestroyIcon(icon);
    SizeToPage();
}

void CorveloDlg::CreateStatusBar() {
    // Made with no size, because a status bar places itself along the bottom of its parent when it
    // is sent WM_SIZE.
    m_statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                  m_hwnd, reinterpret_cast<HMENU>(IDC_STATUS_BAR),
                                  GetModuleHandleW(nullptr), nullptr);
    // The window's own font, at the window's density, so that the panes measure as they show.
    SendMessageW(m_statusBar, WM_SETFONT, SendMessageW(m_hwnd, WM_GETFONT, 0, 0), FALSE);
    SendMessageW(m_progress, PBM_SETRANGE32, 0, 100);
    SendMessageW(m_progress, PBM_SETPOS, 0, 0);
    // The progress bar comes from the dialog template and becomes a child of the status bar, so
    // from here on its position counts from the status bar's corner.
    SetParent(m_progress, m_statusBar);
    ShowWindow(m_progress, SW_SHOW);
}

int CorveloDlg::WidestPaneText() const {
    // Measured in the status bar's own font, as the panes show their texts.
    HDC dc = GetDC(m_statusBar);
    auto font = reinterpret_cast<HFONT>(SendMessageW(m_statusBar, WM_GETFONT, 0, 0));
    // A window without a font of its own answers WM_GETFONT with null; the stock font then stands
    // in. The previous font goes back into the context before its release.
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    const int widest = widest_pane_text([dc](const std::string& s) {
        const std::wstring w = widen(s);
        SIZE size{};
        GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
        return static_cast<int>(size.cx);
    });
    SelectObject(dc, old);
    ReleaseDC(m_statusBar, dc);
    return widest;
}

// Works from the inside out: the page's size, then the tab control around it, then the status bar
// below, and last the window's borders and menu. It runs at creation and again after a change of
// density.
void CorveloDlg::SizeToPage() {
    const int dpi = window_dpi(m_hwnd);
    const int factor = whole_factor(dpi);
    // The tab's header holds the tab image.
    SendMessageW(m_tab, TCM_SETITEMSIZE, 0,
                 MAKELPARAM(scale(96, dpi), kTabImage * factor + scale(6, dpi)));
    m_picturePage.Arrange(dpi);
    SIZE page = window_size(m_picturePage.hwnd());
    // With two tabs the window must fit the larger page in each direction; without the test page
    // the hidden one does not count.
    if (m_options.testPage) {
        const SIZE icons = window_size(m_iconPage.hwnd());
        page.cx = std::max(page.cx, icons.cx);
        page.cy = std::max(page.cy, icons.cy);
    }
    RECT tabRect{0, 0, page.cx, page.cy};
    // TRUE turns a page area into the tab control's outer rectangle. Its left and top can come out
    // negative, which is why the width and height are taken as differences below.
    SendMessageW(m_tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabRect));
    SendMessageW(m_statusBar, WM_SIZE, 0, 0);
    const int statusHeight = window_size(m_statusBar).cy;
    const int pane = WidestPaneText() + scale(kPanePadding, dpi);
    // The panes are equally wide, so each needs room for the widest text: with a pane of 174
    // pixels and four panes, the client area is at least 696 wide, even if the page is narrower.
    const SIZE client{std::max<LONG>(tabRect.right - tabRect.left, kStatusPanes * pane),
                      tabRect.bottom - tabRect.top + statusHeight};
    // Stored before the window is resized, since the resize can ask for the minimum through
    // WM_GETMINMAXINFO, and an older, larger one would hold the window up.
    m_minSize = outer_size(m_hwnd, client, dpi);
    SetWindowPos(m_hwnd, nullptr, 0, 0, m_minSize.cx, m_minSize.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The menu bar may take another height than the system said: measure what came of it.
    RECT got{};
    GetClientRect(m_hwnd, &got);
    // If 600 pixels were wanted and 580 came out, the missing 20 are added to the minimum as well
    // as to the window.
    if (got.bottom < client.cy) {
        m_minSize.cy += client.cy - got.bottom;
        SetWindowPos(m_hwnd, nullptr, 0, 0, m_minSize.cx, m_minSize.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ArrangeChildren();
}

void CorveloDlg::ArrangeChildren() {
    // WM_SIZE can arrive before the status bar has been made, when there is nothing to arrange
    // yet.
    if (m_statusBar == nullptr) return;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    SendMessageW(m_statusBar, WM_SIZE, 0, 0);
    const int statusHeight = window_size(m_statusBar).cy;
    std::array<int, kStatusPanes> edges{};
    // Multiplying before dividing keeps rounding from adding up: a client width of 802 with four
    // panes gives edges at 200, 401 and 601.
    for (int i = 0; i < kStatusPanes; ++i) edges[i] = client.right * (i + 1) / kStatusPanes;
    edges[kStatusPanes - 1] = -1;  // the last pane reaches the window's edge
    SendMessageW(m_statusBar, SB_SETPARTS, kStatusPanes, reinterpret_cast<LPARAM>(edges.data()));
    RECT bar{};
    // The rectangle is relative to the status bar, the progress bar's parent, so it can be used
    // for MoveWindow as it is. The parts must be set first, or it would describe the old layout.
    SendMessageW(m_statusBar, SB_GETRECT, kStatusPaneProgress, reinterpret_cast<LPARAM>(&bar));
    InflateRect(&bar, -2, -2);
    MoveWindow(m_progress, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, TRUE);

    MoveWindow(m_tab, 0, 0, client.right, client.bottom - statusHeight, TRUE);
    RECT display{0, 0, client.right, client.bottom - statusHeight};
    // FALSE goes the other way than in SizeToPage: from the tab control's outer rectangle to the
    // area left for a page.
    SendMessageW(m_tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    for (HWND page : {m_picturePage.hwnd(), m_iconPage.hwnd()}) {
        // A page narrower than the window stands in the middle.
        const SIZE size = window_size(page);
        // A 500 pixel page in a 600 pixel area starts 50 pixels in; one wider than the area starts
        // at its left edge.
        const int left =
            display.left + std::max<int>(0, (display.right - display.left - size.cx) / 2);
        SetWindowPos(page, nullptr, left, display.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CorveloDlg::UpdateTabImages(int selected) {
    const int count = static_cast<int>(SendMessageW(m_tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TCITEMW item{};
        item.mask = TCIF_IMAGE;
        // Image 0 marks the selected tab, and -1 leaves the others without one.
        item.iImage = i == selected ? 0 : -1;
        SendMessageW(m_tab, TCM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

void CorveloDlg::OnTabSelChange() {
    const auto selected = static_cast<int>(SendMessageW(m_tab, TCM_GETCURSEL, 0, 0));
    UpdateTabImages(selected);
    trace("CurSel=%d\r\n", selected);
    ShowWindow(m_picturePage.hwnd(), selected == kTabPicture ? SW_SHOW : SW_HIDE);
    ShowWindow(m_iconPage.hwnd(), selected == kTabIcons ? SW_SHOW : SW_HIDE);
}

void CorveloDlg::Start(const HubOptions& hubOptions) {
    m_session.Start(hubOptions);
}

// When the session says no, nothing has changed and the window stays open.
void CorveloDlg::OnClose() {
    // The close box, Esc, Alt+F4 and the system menu's Close all come here.
    if (!m_session.MayClose()) return;
    ShutDown();
}

// A second call returns at the first line, so the finished callback is not run again by the
// destructor after a normal close.
void CorveloDlg::ShutDown() {
    if (m_session.IsShutDown()) return;
    m_session.ShutDown([this] {
        if (m_hwnd != nullptr) ShowWindow(m_hwnd, SW_HIDE);
    });
    {
        std::lock_guard<std::mutex> lock(m_laterLock);
        // Work still waiting is dropped, not run. Anything queued after this is stopped by the
        // check in RunPendingLater.
        m_later.clear();
    }
    if (m_shutDownFinished) m_shutDownFinished();
}

void CorveloDlg::RequestClose() {
    // Comes before ShutDown so that the session knows no question is to be asked.
    m_session.CloseWithoutAsking();
    // A message box or dialog open above the window ends with the message loops once the
    // shutdown has posted the end of the program.
    ShutDown();
}

// True means that the message was used for keyboard navigation and the caller's loop must not
// dispatch it again.
bool CorveloDlg::PreTranslateMessage(MSG& msg) {
    if (m_hwnd == nullptr) return false;
    // The firmware dialog and the message boxes run loops of their own.
    return IsDialogMessageW(m_hwnd, &msg) != FALSE;
}

void CorveloDlg::SetPaneText(int pane, const std::string& textUtf8) {
    // Pane numbers outside the text panes are ignored, and so is a text that comes before the
    // status bar exists.
    if (pane < 0 || pane >= kStatusTextPanes || m_statusBar == nullptr) return;
    SendMessageW(m_statusBar, SB_SETTEXTW, static_cast<WPARAM>(pane),
                 reinterpret_cast<LPARAM>(widen(textUtf8).c_str()));
}

void CorveloDlg::SetProgress(int position) {
    // Kept within the range set in CreateStatusBar: 130 becomes 100 and -5 becomes 0.
    SendMessageW(m_progress, PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, 100)), 0);
}

void CorveloDlg::SetNote(const std::string& textUtf8) {
    m_picturePage.SetNote(textUtf8);
}

void CorveloDlg::SetEnabled(PageControl control, bool enabled) {
    switch (control) {
        case PageControl::OpenPicture:
            m_picturePage.SetButtonEnabled(IDC_OPEN_PICTURE, enabled);
            break;
        case PageControl::SendPicture:
            m_picturePage.SetButtonEnabled(IDC_SEND_PICTURE, enabled);
            break;
        case PageControl::Drop:
            DragAcceptFiles(m_hwnd, enabled ? TRUE : FALSE);
            break;
        case PageControl::SendFirmware:
            m_firmwareDlg.SetSendEnabled(enabled);
            break;
        case PageControl::Choices:
            m_picturePage.SetChoicesEnabled(enabled);
            break;
        // Both pages have a format control, and the two are switched together.
        case PageControl::Format:
            m_picturePage.SetButtonEnabled(IDC_FORMAT, enabled);
            m_iconPage.SetFormatEnabled(enabled);
            break;
        case PageControl::kCount:
            break;
    }
}

void CorveloDlg::ShowFrame(const PictureCanvas& frame) {
    m_picturePage.SetFrame(frame);
}

void CorveloDlg::WatchDeviceScreen(sim::DeviceModel& device) {
    m_session.WatchDeviceScreen(device);
}

void CorveloDlg::ShowChoices(const PictureChoices& choices) {
    m_picturePage.ShowChoices(choices);
}

void CorveloDlg::ShowDeviceScreen(const PictureCanvas& screen) {
    m_picturePage.SetDeviceScreen(screen);
}

void CorveloDlg::ShowMessage(const std::string& textUtf8) {
    if (IsShutDown()) return;
    MessageBoxW(m_hwnd, widen(textUtf8).c_str(), L"orvelo", MB_OK | MB_ICONWARNING);
}

bool CorveloDlg::AskYesNo(const std::string& question) {
    if (IsShutDown()) return false;
    // No is the default button, so pressing Enter at once does not agree.
    const int answer = MessageBoxW(m_hwnd, widen(question).c_str(), L"orvelo",
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // A box ended by the program's shutdown says no.
    return answer == IDYES && !IsShutDown();
}

void CorveloDlg::OfferDeviceAccessFix(const std::string& title, const std::string& textUtf8) {
    // Windows itself has no fix to offer (platform/hid/device_access.h); the box is for a
    // system that has. The window goes on serving its links from the box's message loop.
    if (IsShutDown()) return;
    MessageBoxW(m_hwnd, widen(textUtf8).c_str(), widen(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

// Many calls share one message: three made before the window gets to it post once, and the three
// functions run in the order they were queued. Without a window the work just waits, and the next
// call made once there is one posts for all of it. A failed post leaves the flag false, so the
// next call tries again.
void CorveloDlg::RunLater(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_laterLock);
    m_later.push_back(std::move(fn));
    if (m_laterPosted || m_hwnd == nullptr) return;
    // The message carries nothing: the work waits in the queue, under its lock.
    m_laterPosted = PostMessageW(m_hwnd, WM_APP_RUN_LATER, 0, 0) != FALSE;
}

void CorveloDlg::RunPendingLater() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(m_laterLock);
        // Taken out under the lock but run outside it, so a function may itself call RunLater
        // without a deadlock. The flag is cleared in the same step, so work queued from now on
        // posts a new message.
        work.swap(m_later);
        m_laterPosted = false;
    }
    for (auto& fn : work) {
        // Checked before each function, because the one before it may have shut the window down;
        // the rest of the batch is then dropped.
        if (IsShutDown()) return;
        fn();
    }
}

void CorveloDlg::OnMenuCommand(int id) {
    trace("ffff=%d\r\n", id);
    if (id != ID_MENU_UPDATE || IsShutDown()) return;
    // Handed over at each opening, so the dialog starts from the session's present port names.
    m_firmwareDlg.SetPortNames(m_session.PortNames());
    m_firmwareDlg.m_hMainWnd = m_session.MainWindow();
    m_firmwareDlg.DoModal(m_hwnd);
}

void CorveloDlg::OnAbout() {
    if (IsShutDown()) return;
    CAboutDlg::DoModal(m_hwnd);
}

void CorveloDlg::OnDropFiles(HDROP drop) {
    // Only the first of the dropped files is opened. With a null buffer the call gives the length
    // without the terminator: 8 for C:\a.png, so the second call is told 9, the last being the
    // string's own terminating position.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length, L'\0');
    if (length > 0) DragQueryFileW(drop, 0, path.data(), length + 1);
    // Released before the early return, so that an ignored drop frees its memory too.
    DragFinish(drop);
    if (path.empty() || IsShutDown()) return;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the handler is called by hand to switch the pages
    // and the tab images.
    SendMessageW(m_tab, TCM_SETCURSEL, kTabPicture, 0);
    OnTabSelChange();
    m_picturePage.OpenPicture(narrow(path));
}

}  // namespace orvelo::win32
