// The port and firmware dialog CommPort_dlg: the port half (filled, but disabled, so the dialog
// serves the firmware update) and the firmware half (choose a ".lin" or ".img" file, send it).
// Every button becomes a record to the main window; the dialog talks to no device itself. A
// fixed-size modal frame titled as the menu item; a long file name is shortened in the middle,
// its whole path in the tooltip.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "app/corvelo_hub.h"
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
    // The chosen firmware file; empty until one is chosen, and kept between openings.
    QString m_firmwarePath;
    // The main window, receiver of every record.
    WindowHandle m_hMainWnd = 0;

    // The file dialog behind "open file"; tests put their own in its place.
    void SetFileChooser(gui::FileChooser* chooser);
    // "send", as the page model decides (off while a download runs).
    void SetSendEnabled(bool enabled);

protected:
    // Each opening (exec, open or show) begins as the template's initialisation does.
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnOpenPort();
    void OnClosePort();
    void OnOpenFirmware();
    void OnSendFirmware();
    void ShowChosenFile(const QString& note = {});

    std::unique_ptr<Ui::CommPort_dlg> m_ui;
    gui::FileChooser* m_fileChooser;
};

}  // namespace orvelo
