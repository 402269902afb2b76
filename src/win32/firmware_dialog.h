// The port and firmware dialog, template 133 (`CommPort_dlg`), run modally from the menu. Its
// port half is shown but not offered; its firmware half chooses a file and asks the main
// window to send it. It draws what its model says and forwards every press there; the dialog
// talks to neither the device nor the port itself.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/corvelo_hub.h"
#include "app/firmware_dialog_model.h"
#include "platform/notify.h"
#include "win32/file_dialogs.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

class CommPort_dlg {
public:
    CommPort_dlg();

    // Runs the dialog modally over `owner`; returns when it is closed.
    INT_PTR DoModal(HWND owner);
    // The dialog's window while it is open, else null.
    HWND hwnd() const { return m_hwnd; }
    // "send" on or off: applied now if the dialog is open, and whenever it opens.
    void SetSendEnabled(bool enabled);
    void SetFileChooser(FileChooser* chooser);
    // The port names as a list, in m_comNames' place.
    void SetPortNames(const std::vector<std::string>& names);
    // What the dialog shows and does; the chosen file stays there between openings.
    FirmwareDialogModel& model() { return m_model; }

    // Filled by the main window before each opening: the port names up to the first empty one.
    std::array<std::string, kMaxPorts> m_comNames;
    WindowHandle m_hMainWnd = 0;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id);
    void OnOpenFirmware();
    void OnSendFirmware();
    // The controls' states, the chosen file and the note, as the model has them now.
    void Draw();

    FileChooser* m_fileChooser;
    FirmwareDialogModel m_model;
    HWND m_hwnd = nullptr;
};

}  // namespace orvelo::win32
