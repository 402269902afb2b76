/*
 * Runs the dialog modally, passes its presses to m_model and sets the controls from what the model
 * then says. DoModal hands `this` to DialogProc as the creation parameter, and WM_INITDIALOG
 * stores it in the window's user data for the messages that follow. m_comNames and m_hMainWnd are
 * read once per opening, so they must be filled before DoModal. m_hwnd is set from WM_INITDIALOG
 * to WM_DESTROY, and Draw depends on it.
 */
#include "win32/firmware_dialog.h"

#include <utility>

#include "win32/focus.h"
#include "win32/resource.h"

namespace orvelo::win32 {

CommPort_dlg::CommPort_dlg() : m_fileChooser(&system_file_chooser()) {}

// Gives IDOK or IDCANCEL as passed to EndDialog, or 0 or -1 from the system when the dialog could
// not be run.
INT_PTR CommPort_dlg::DoModal(HWND owner) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FIRMWARE_DIALOG), owner,
                           &CommPort_dlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

void CommPort_dlg::SetSendEnabled(bool enabled) {
    m_model.SetSendEnabled(enabled);
    Draw();
}

// Null brings the system's chooser back, so m_fileChooser is never null. The chooser is not owned
// and must outlive its use here.
void CommPort_dlg::SetFileChooser(FileChooser* chooser) {
    m_fileChooser = chooser != nullptr ? chooser : &system_file_chooser();
}

void CommPort_dlg::SetPortNames(const std::vector<std::string>& names) {
    // Names past the array's end are dropped, and slots left over are emptied so that no earlier
    // name stays.
    for (size_t i = 0; i < m_comNames.size(); ++i)
        m_comNames[i] = i < names.size() ? names[i] : std::string();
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
    // Some messages, WM_SETFONT for one, come before WM_INITDIALOG has stored the pointer.
    if (self == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            // Esc arrives as IDCANCEL with a high word of 0, which equals BN_CLICKED; the port
            // list's selection changes carry another code and stop here.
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
    std::vector<std::string> names;
    for (const std::string& name : m_comNames) {
        // "COM3", "", "COM5" lists COM3 alone.
        if (name.empty()) break;
        names.push_back(name);
    }
    m_model.SetPortNames(std::move(names));
    m_model.SetMainWindow(m_hMainWnd);
    m_model.Open();
    HWND box = GetDlgItem(m_hwnd, IDC_PORT_LIST);
    // The widened text is a temporary that lasts until SendMessageW returns, by when the list has
    // its own copy.
    for (const std::string& name : m_model.PortNames())
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(name).c_str()));
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    const FirmwareDialogTexts texts = m_model.Texts();
    set_window_text(m_hwnd, texts.title);
    set_item_text(m_hwnd, IDC_PORT_GROUP, texts.portGroup);
    set_item_text(m_hwnd, IDC_OPEN_FIRMWARE, texts.openFirmware);
    set_item_text(m_hwnd, IDC_SEND_FIRMWARE, texts.sendFirmware);
    Draw();
}

void CommPort_dlg::OnCommand(int id) {
    switch (id) {
        case IDC_OPEN_PORT:
            // CB_GETCURSEL gives -1 when nothing is selected, and OpenPort receives that as it is.
            m_model.OpenPort(
                static_cast<int>(SendDlgItemMessageW(m_hwnd, IDC_PORT_LIST, CB_GETCURSEL, 0, 0)));
            break;
        case IDC_CLOSE_PORT:
            m_model.ClosePort();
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

void CommPort_dlg::OnOpenFirmware() {
    // A cancelled choice reaches the model too, as an empty path.
    m_model.Choose(m_fileChooser->ChooseFileToOpen(m_hwnd, FileKind::Firmware));
    Draw();
}

void CommPort_dlg::OnSendFirmware() {
    m_model.Send();
    Draw();
}

void CommPort_dlg::Draw() {
    // SetSendEnabled may come while the dialog is closed; the model keeps the state and
    // OnInitDialog draws it.
    if (m_hwnd == nullptr) return;
    // A control missing from this table would not follow the model's state.
    const std::pair<FirmwareControl, int> controls[] = {
        {FirmwareControl::PortList, IDC_PORT_LIST},
        {FirmwareControl::OpenPort, IDC_OPEN_PORT},
        {FirmwareControl::ClosePort, IDC_CLOSE_PORT},
        {FirmwareControl::OpenFirmware, IDC_OPEN_FIRMWARE},
        {FirmwareControl::SendFirmware, IDC_SEND_FIRMWARE},
    };
    // "send" goes off as it is pressed (a transfer starts): the focus it has from the click
    // moves on first, or the keyboard would reach nothing until the next click.
    for (const auto& [control, id] : controls)
        enable_item_keeping_focus(m_hwnd, id, m_model.IsEnabled(control));
    // The whole path, shortened in the middle by the control when it is too long to show.
    set_item_text(m_hwnd, IDC_FIRMWARE_FILE, m_model.ChosenFileLine());
    set_item_text(m_hwnd, IDC_FIRMWARE_NOTE, m_model.Note());
}

}  // namespace orvelo::win32
