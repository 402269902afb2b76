// The port and firmware dialog, template 133 (`CommPort_dlg`), run modally from the menu. Its
// port half is shown but not offered; its firmware half chooses a file and asks the main
// window to send it. The dialog talks to neither the device nor the port itself.
#pragma once

#include <array>
#include <string>

#include "app/corvelo_hub.h"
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

    // Filled by the main window before each opening: the port names up to the first empty one.
    std::array<std::string, kMaxPorts> m_comNames;
    // The chosen firmware file, UTF-8; kept between openings.
    std::string m_firmwarePath;
    WindowHandle m_hMainWnd = 0;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id);
    void OnOpenPort();
    void OnClosePort();
    void OnOpenFirmware();
    void OnSendFirmware();
    void ShowChosenFile(const std::string& note = {});

    FileChooser* m_fileChooser;
    HWND m_hwnd = nullptr;
    bool m_sendEnabled = true;
};

}  // namespace orvelo::win32
