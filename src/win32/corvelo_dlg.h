// The main window, dialog template 102 (`CorveloDlg`), over the window session: menu, tab
// control with the picture page (and the test page), status bar of four panes with the
// progress bar in the fourth. The session's hub does the work, its page model decides what is
// shown and what may be pressed, and the session decides how the run starts and ends; this
// class draws it (it is the model's PageView), forwards the presses, sizes itself to its page
// and starts and stops the session with the window.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/corvelo_hub.h"
#include "app/page_view.h"
#include "app/picture_page_model.h"
#include "app/window_session.h"
#include "sim/device_model.h"
#include "win32/firmware_dialog.h"
#include "win32/picture_page.h"
#include "win32/test_page.h"
#include "win32/win32_common.h"
#include "win32/win32_options.h"

namespace orvelo::win32 {

// Posted to the main window: ask for the close without asking the user (Ctrl+C in a console).
constexpr UINT WM_APP_TERMINATE = WM_APP + 10;

class CorveloDlg : public PageView {
public:
    // The picture choices are kept in the registry (HKCU\Software\orvelo).
    explicit CorveloDlg(const WindowOptions& options);
    // The picture choices are kept in `settings` (tests).
    CorveloDlg(const WindowOptions& options, std::unique_ptr<Settings> settings);
    ~CorveloDlg() override;
    CorveloDlg(const CorveloDlg&) = delete;
    CorveloDlg& operator=(const CorveloDlg&) = delete;

    // Builds the window, hidden: template 102, menu, tab, pages, status bar, sized to its page.
    // False when a template could not be made into a window.
    bool Create();
    HWND hwnd() const { return m_hwnd; }
    // Shows the window and paints it at once.
    void Show();
    // The session's start (hub, port list, transfer worker, HID link; then the port of
    // --serial). Call once, on the UI thread.
    void Start(const HubOptions& hubOptions = {});
    bool IsStarted() const { return m_session.IsStarted(); }
    // Every way of closing ends here: the window hidden, then the session shut down. Safe to
    // call twice.
    void ShutDown();
    bool IsShutDown() const { return m_session.IsShutDown(); }
    // Runs after ShutDown has stopped everything (the program ends its message loop there).
    void OnShutDownFinished(std::function<void()> fn) { m_shutDownFinished = std::move(fn); }
    // Closes the window without asking, whatever is open above it: for Ctrl+C in the console.
    void RequestClose();
    // For the message loop: keyboard navigation of the window and its pages.
    bool PreTranslateMessage(MSG& msg);

    // Shows `device`'s screen beside the page as it changes (the simulated device): its
    // listener until the window shuts down. Call once, on the UI thread.
    void WatchDeviceScreen(sim::DeviceModel& device);

    // PageView: called on the UI thread (RunLater from any thread).
    void SetPaneText(int pane, const std::string& text) override;
    void SetProgress(int position) override;
    void SetNote(const std::string& text) override;
    void SetEnabled(PageControl control, bool enabled) override;
    void ShowFrame(const PictureCanvas& frame) override;
    void ShowChoices(const PictureChoices& choices) override;
    void ShowDeviceScreen(const PictureCanvas& screen) override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    void OfferDeviceAccessFix(const std::string& title, const std::string& text) override;
    void RunLater(std::function<void()> fn) override;

    // The menu command range of the design; only ID_MENU_UPDATE acts.
    void OnMenuCommand(int id);
    void OnAbout();

    WindowSession& session() { return m_session; }
    CorveloHub& hub() { return m_session.hub(); }
    PicturePageModel& model() { return m_session.model(); }
    m_dlg1& picturePage() { return m_picturePage; }
    m_dlg2& iconPage() { return m_iconPage; }
    CommPort_dlg& firmwareDlg() { return m_firmwareDlg; }
    HWND statusBar() const { return m_statusBar; }
    HWND progressBar() const { return m_progress; }
    HWND tab() const { return m_tab; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void CreateMenuBar();
    void CreateTabs();
    void CreateStatusBar();
    void SetIcons();
    // The tab image at the window's density (24 pixels, 48 from 144 dpi on).
    void LoadTabImages();
    // After the dialog manager has scaled the templates to a new density: the rest follows.
    void OnDpiChanged();
    void UpdateTabImages(int selected);
    void OnTabSelChange();
    void OnClose();
    void OnDropFiles(HDROP drop);
    // Sizes the window so that its page, the tab's header and the status bar's panes fit.
    void SizeToPage();
    // Places the tab, the pages, the panes and the progress bar in the client area.
    void ArrangeChildren();
    int WidestPaneText() const;
    void RunPendingLater();

    WindowOptions m_options;
    HWND m_hwnd = nullptr;
    HWND m_tab = nullptr;
    HWND m_statusBar = nullptr;
    HWND m_progress = nullptr;
    HMENU m_menuBar = nullptr;
    HIMAGELIST m_tabImages = nullptr;
    std::array<HICON, 2> m_icons{};
    SIZE m_minSize{};
    std::function<void()> m_shutDownFinished;

    std::mutex m_laterLock;
    std::deque<std::function<void()>> m_later;
    bool m_laterPosted = false;

    // Before the pages, which draw its model.
    WindowSession m_session;
    m_dlg1 m_picturePage{m_session.model(), m_options.simulateDevice};
    m_dlg2 m_iconPage{m_session.model()};
    CommPort_dlg m_firmwareDlg;
};

}  // namespace orvelo::win32
