// The main window over the window session: menu, tab control with the picture page (and the
// hidden test page), status bar with four panes and the progress bar. The session's hub does
// the work, its page model decides what is shown and what may be pressed, and the session
// decides how the run starts and ends; this class draws it (it is the model's PageView),
// forwards the presses and starts and stops the session with the window.
#pragma once

#include <QMainWindow>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/corvelo_hub.h"
#include "app/main_window_ids.h"
#include "app/page_view.h"
#include "app/picture_page_model.h"
#include "app/window_session.h"
#include "gui/gui_options.h"
#include "gui/picture_page.h"
#include "gui/port_firmware_dialog.h"
#include "gui/test_page.h"
#include "sim/device_model.h"

class QLabel;
class QProgressBar;

namespace Ui {
class CorveloDlg;
}

namespace orvelo {

class CorveloDlg : public QMainWindow, public PageView {
    Q_OBJECT
public:
    // The picture choices are kept in the user's Qt settings.
    explicit CorveloDlg(const GuiOptions& options, QWidget* parent = nullptr);
    // The picture choices are kept in `settings` (tests, the screenshots).
    CorveloDlg(const GuiOptions& options, std::unique_ptr<Settings> settings,
               QWidget* parent = nullptr);
    ~CorveloDlg() override;

    // The session's start (hub, port list, transfer worker, HID link; then the port of
    // --serial). Call once, on the GUI thread.
    void Start(const HubOptions& hubOptions = {});
    // Start, once the window has been painted for the first time: listing the serial ports
    // and taking the HID device cost more than building the window, and the user sees the
    // window meanwhile. Nothing the user does can reach the hub before it has started. A
    // window that is never painted starts after `latest`.
    void StartAfterFirstPaint(const HubOptions& hubOptions = {},
                              std::chrono::milliseconds latest = std::chrono::milliseconds(500));
    bool IsStarted() const { return m_session.IsStarted(); }
    // Every way of closing ends here: the window hidden, then the session shut down. Safe to
    // call twice.
    void ShutDown();
    // Closes what is open above the window (a modal dialog or message box), then the window,
    // without asking: for Ctrl+C in the terminal and SIGTERM.
    void RequestClose();
    bool IsShutDown() const { return m_session.IsShutDown(); }

    // Shows `device`'s screen beside the page as it changes (the simulated device): its
    // listener until the window shuts down. Call once, on the UI thread.
    void WatchDeviceScreen(sim::DeviceModel& device);

    // PageView: called on the GUI thread (RunLater from any thread).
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
    // Shows the selected tab's page and gives it the tab image.
    void OnTabSelChange(int selected);

    QString PaneText(int pane) const;
    QLabel* Pane(int pane) const { return m_panes.at(static_cast<size_t>(pane)); }
    QProgressBar* ProgressBar() const;
    WindowSession& session() { return m_session; }
    CorveloHub& hub() { return m_session.hub(); }
    PicturePageModel& model() { return m_session.model(); }
    m_dlg1* picturePage() const { return m_picturePage; }
    m_dlg2* iconPage() const { return m_iconPage; }
    CommPort_dlg* firmwareDlg() const { return m_firmwareDlg; }
    QAction* updateAction() const { return m_updateAction; }
    QAction* aboutAction() const { return m_aboutAction; }

signals:
    // After ShutDown has stopped everything.
    void shutDownFinished();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Q_INVOKABLE void RunPendingLater();
    void CreateMenuBar();
    void CreateTabs();
    void CreateStatusBar();
    void UpdateTabImages(int selected);

    GuiOptions m_options;
    std::unique_ptr<Ui::CorveloDlg> m_ui;
    m_dlg1* m_picturePage = nullptr;
    m_dlg2* m_iconPage = nullptr;
    CommPort_dlg* m_firmwareDlg = nullptr;
    std::array<QLabel*, kStatusPanes> m_panes{};
    QAction* m_updateAction = nullptr;
    QAction* m_aboutAction = nullptr;
    bool m_startPending = false;
    HubOptions m_pendingHubOptions;
    // RunLater's calls, handed over under our own lock rather than inside Qt's event: the
    // handover is then visible to the thread checker, which does not see into Qt.
    std::mutex m_laterMutex;
    std::vector<std::function<void()>> m_later;
    // Last: the session's threads draw into the members above until it has shut down.
    WindowSession m_session;
};

}  // namespace orvelo
