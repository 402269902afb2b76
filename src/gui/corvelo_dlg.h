// The main window over the hub: menu, tab control with the picture page (and the hidden test
// page), status bar with four panes and the progress bar. The hub does the work; this class
// shows what it reports and starts and stops it with the window.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/corvelo_hub.h"
#include "gui/gui_options.h"
#include "gui/picture_page.h"
#include "gui/port_firmware_dialog.h"
#include "gui/test_page.h"

class QLabel;
class QProgressBar;

namespace Ui {
class CorveloDlg;
}

namespace orvelo {

constexpr int ID_MENU_UPDATE = 1460;
constexpr int kStatusPanes = 4;

class CorveloDlg : public QMainWindow, public HubView {
    Q_OBJECT
public:
    explicit CorveloDlg(const GuiOptions& options, QWidget* parent = nullptr);
    ~CorveloDlg() override;

    // The background start: hub, port list, transfer worker, HID link; then the port of
    // --serial. Call once, on the GUI thread.
    void Start(const HubOptions& hubOptions = {});
    // Start, once the window has been painted for the first time: listing the serial ports
    // and taking the HID device cost more than building the window, and the user sees the
    // window meanwhile. Nothing the user does can reach the hub before it has started.
    void StartAfterFirstPaint(const HubOptions& hubOptions = {});
    bool IsStarted() const { return m_started; }
    // Every way of closing ends here: the exit flag, the animation, the worker and the HID
    // link stopped and joined; the window is hidden first. Safe to call twice.
    void ShutDown();
    // Closes what is open above the window (a modal dialog or message box), then the window:
    // for Ctrl+C in the terminal and SIGTERM.
    void RequestClose();
    bool IsShutDown() const { return m_shutDown; }

    // HubView: called on the GUI thread.
    void SetPaneText(int pane, const std::string& text) override;
    void SetProgress(int position) override;
    void ShowMessage(const std::string& text) override;
    void OnTransferEnded(const TransferEnd& end) override;
    void OnRequestDropped(uint32_t code, DropReason reason) override;
    void OnLinkChanged(const LinkState& state) override;
    void OnCommandSent(uint8_t command, bool sent) override;

    // The menu command range of the design; only ID_MENU_UPDATE acts.
    void OnMenuCommand(int id);
    void OnAbout();
    // Shows the selected tab's page and gives it the tab image.
    void OnTabSelChange(int selected);

    QString PaneText(int pane) const;
    QLabel* Pane(int pane) const { return m_panes.at(static_cast<size_t>(pane)); }
    QProgressBar* ProgressBar() const;
    CorveloHub& hub() { return *m_hub; }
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
    void CreateMenuBar();
    void CreateTabs();
    void CreateStatusBar();
    void UpdateTabImages(int selected);
    void CheckHidAccess();
    void OnPictureRefused(const QString& reason);

    GuiOptions m_options;
    std::unique_ptr<Ui::CorveloDlg> m_ui;
    std::unique_ptr<CorveloHub> m_hub;
    m_dlg1* m_picturePage = nullptr;
    m_dlg2* m_iconPage = nullptr;
    CommPort_dlg* m_firmwareDlg = nullptr;
    std::array<QLabel*, kStatusPanes> m_panes{};
    QAction* m_updateAction = nullptr;
    QAction* m_aboutAction = nullptr;
    bool m_started = false;
    bool m_startPending = false;
    HubOptions m_pendingHubOptions;
    bool m_shutDown = false;
    bool m_accessCheckQueued = false;
    bool m_udevFixOffered = false;
};

}  // namespace orvelo
