// The port and firmware dialog CommPort_dlg: the port half (filled, but disabled, so the dialog
// serves the firmware update) and the firmware half (choose a ".lin" or ".img" file, send it).
// It draws what its model says and forwards every press there; the model sends the records to
// the main window, and the dialog talks to no device itself. A fixed-size modal frame titled as
// the menu item; a long file name is shortened in the middle, its whole path in the tooltip.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/corvelo_hub.h"
#include "app/firmware_dialog_model.h"
#include "platform/notify.h"

namespace Ui {
class CommPort_dlg;
}

namespace orvelo {

namespace gui {
class FileChooser;
}

class CommPort_dlg : public QDialog {
    Q_OBJECT
public:
    explicit CommPort_dlg(QWidget* parent = nullptr);
    ~CommPort_dlg() override;

    // The main window copies its port names here before each opening: entries 0 to count - 1,
    // then an empty entry when there are fewer than 64.
    std::array<QString, kMaxPorts> m_comNames;
    // The main window, receiver of every record.
    WindowHandle m_hMainWnd = 0;

    // The port names as a list, in m_comNames' place.
    void SetPortNames(const std::vector<std::string>& names);
    // The file dialog behind "open file"; tests put their own in its place.
    void SetFileChooser(gui::FileChooser* chooser);
    // "send", as the page model decides (off while a download runs).
    void SetSendEnabled(bool enabled);
    // What the dialog shows and does; the chosen file stays there between openings.
    FirmwareDialogModel& model() { return m_model; }

protected:
    // Each opening (exec, open or show) begins as the template's initialisation does.
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnOpenPort();
    void OnClosePort();
    void OnOpenFirmware();
    void OnSendFirmware();
    // The controls' states, the chosen file and the note, as the model has them now.
    void Draw();

    std::unique_ptr<Ui::CommPort_dlg> m_ui;
    gui::FileChooser* m_fileChooser;
    FirmwareDialogModel m_model;
};

}  // namespace orvelo
