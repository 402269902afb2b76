#include "win32/firmware_dialog.h"

#include "app/firmware_choice.h"
#include "app/record_codes.h"
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "app/utf16.h"
#include "win32/focus.h"
#include "win32/resource.h"

namespace orvelo::win32 {

CommPort_dlg::CommPort_dlg() : m_fileChooser(&system_file_chooser()) {}

INT_PTR CommPort_dlg::DoModal(HWND owner) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FIRMWARE_DIALOG), owner,
                           &CommPort_dlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

void CommPort_dlg::SetSendEnabled(bool enabled) {
    m_sendEnabled = enabled;
    if (m_hwnd != nullptr)
        // Often just pressed: the focus it has from the click moves on before it goes off.
        enable_item_keeping_focus(m_hwnd, IDC_SEND_FIRMWARE, enabled);
}

void CommPort_dlg::SetFileChooser(FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &system_file_chooser();
}

INT_PTR CALLBACK CommPort_dlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        auto* self = reinterpret_cast<CommPort_dlg*>(lParam);
        self->m_hwnd = hwnd;
        self->OnInitDialog();
        return TRUE;
    }
    auto* self = reinterpret_cast<CommPort_dlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) self->OnCommand(LOWORD(wParam));
            return TRUE;
        case WM_CLOSE:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case WM_DESTROY:
            self->m_hwnd = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

void CommPort_dlg::OnInitDialog() {
    HWND box = GetDlgItem(m_hwnd, IDC_PORT_LIST);
    for (const std::string& name : m_comNames) {
        if (name.empty()) break;
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(name).c_str()));
    }
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    // The port half is shown but not offered: this dialog serves the firmware update.
    EnableWindow(box, FALSE);
    EnableWindow(GetDlgItem(m_hwnd, IDC_OPEN_PORT), FALSE);
    EnableWindow(GetDlgItem(m_hwnd, IDC_CLOSE_PORT), FALSE);
    EnableWindow(GetDlgItem(m_hwnd, IDC_SEND_FIRMWARE), m_sendEnabled ? TRUE : FALSE);
    set_window_text(m_hwnd, text(Text::MenuUpdate));
    set_item_text(m_hwnd, IDC_PORT_GROUP, page_text(PageText::PortGroup));
    set_item_text(m_hwnd, IDC_OPEN_FIRMWARE, page_text(PageText::OpenFirmware));
    set_item_text(m_hwnd, IDC_SEND_FIRMWARE, page_text(PageText::SendFirmware));
    ShowChosenFile();
}

void CommPort_dlg::OnCommand(int id) {
    switch (id) {
        case IDC_OPEN_PORT:
            OnOpenPort();
            break;
        case IDC_CLOSE_PORT:
            OnClosePort();
            break;
        case IDC_OPEN_FIRMWARE:
            OnOpenFirmware();
            break;
        case IDC_SEND_FIRMWARE:
            OnSendFirmware();
            break;
        case IDOK:
        case IDCANCEL:
            EndDialog(m_hwnd, id);
            break;
        default:
            break;
    }
}

void CommPort_dlg::OnOpenPort() {
    // An empty box gives -1, that is 255 in the byte: beyond any port, which the hub refuses.
    const auto index =
        static_cast<uint8_t>(SendDlgItemMessageW(m_hwnd, IDC_PORT_LIST, CB_GETCURSEL, 0, 0));
    notify_main_window(m_hMainWnd, CMY_MESSAGE_0, &index, 1);
}

void CommPort_dlg::OnClosePort() {
    const uint8_t zero = 0;
    notify_main_window(m_hMainWnd, CMY_MESSAGE_1, &zero, 1);
}

void CommPort_dlg::OnOpenFirmware() {
    const std::string path = m_fileChooser->ChooseFileToOpen(m_hwnd, FileKind::Firmware);
    if (path.empty() || !is_firmware_file_name(path)) return;
    if (!firmware_path_fits(path)) {
        ShowChosenFile(page_text(PageText::FirmwarePathTooLong));
        return;
    }
    m_firmwarePath = path;
    ShowChosenFile();
}

void CommPort_dlg::OnSendFirmware() {
    if (m_firmwarePath.empty()) return;
    const std::vector<uint8_t> buff = utf8_to_utf16le(m_firmwarePath);
    notify_main_window(m_hMainWnd, CMY_MESSAGE_2, buff.data(), static_cast<uint16_t>(buff.size()));
}

void CommPort_dlg::ShowChosenFile(const std::string& note) {
    if (m_hwnd == nullptr) return;
    // The whole path, shortened in the middle by the control when it is too long to show.
    set_item_text(m_hwnd, IDC_FIRMWARE_FILE,
                  m_firmwarePath.empty() ? page_text(PageText::NoFirmwareChosen) : m_firmwarePath);
    set_item_text(m_hwnd, IDC_FIRMWARE_NOTE, note);
}

}  // namespace orvelo::win32
