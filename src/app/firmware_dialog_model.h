// What the port and firmware dialog (`CommPort_dlg`) shows and does, for every front end: which
// file it takes and why it refuses one, what "send" asks of the main window, its texts and which
// of its controls may be pressed. A dialog draws what this says after each press and forwards
// the press here; it decides nothing itself.
#pragma once

#include <string>
#include <vector>

#include "platform/notify.h"

namespace orvelo {

// The dialog's controls whose state is decided here.
enum class FirmwareControl { PortList, OpenPort, ClosePort, OpenFirmware, SendFirmware };

// What became of a file offered by the file dialog.
enum class FirmwareChoice {
    kTaken,
    kCancelled,    // no file: the earlier choice stays, and so does the note line
    kNotFirmware,  // not named *.lin or *.img: the earlier choice stays, the note says why
    kPathTooLong,  // the request cannot carry it whole: the earlier choice stays, the note says so
};

// The texts the dialog sets each time it opens, in the current language.
struct FirmwareDialogTexts {
    std::string title;
    std::string portGroup;
    std::string openFirmware;
    std::string sendFirmware;
};

// A firmware file is named *.lin or *.img, in any letter case: the rule of the worker that
// loads it, which takes the load address from the same name. `path` in UTF-8.
bool is_firmware_file_name(const std::string& path);
// Whether `path` travels whole in the firmware request: in UTF-16 units, as the record
// carries it. A longer one would reach the worker cut, naming another file.
bool firmware_path_fits(const std::string& path);

class FirmwareDialogModel {
public:
    // The main window, receiver of every record the dialog sends.
    void SetMainWindow(WindowHandle window) { m_mainWindow = window; }
    // The ports the port box lists, as the main window finds them before each opening.
    void SetPortNames(std::vector<std::string> names) { m_portNames = std::move(names); }
    const std::vector<std::string>& PortNames() const { return m_portNames; }
    // "send" on or off, as the page model decides (off while a transfer runs).
    void SetSendEnabled(bool enabled) { m_sendEnabled = enabled; }

    // The dialog opens: the note of an earlier opening goes; the chosen file stays.
    void Open() { m_note.clear(); }
    // The file the file dialog gave (UTF-8; empty when it was cancelled), made absolute
    // against the current folder before its length is measured, as the worker will open it.
    FirmwareChoice Choose(const std::string& path);
    // "send": the firmware request for the chosen file; without one, the note says so.
    void Send();
    // The port half's buttons: their records, for a dialog that offers them. An index of -1
    // (an empty box) travels as 255, beyond any port, which the hub refuses.
    void OpenPort(int index);
    void ClosePort();

    FirmwareDialogTexts Texts() const;
    bool IsEnabled(FirmwareControl control) const;
    // The chosen file's absolute path; empty until one is taken.
    const std::string& ChosenPath() const { return m_chosenPath; }
    // The line that names the chosen file: its whole path, or that none is chosen.
    std::string ChosenFileLine() const;
    // The same with the file's own name only, for a line that shows the path elsewhere.
    std::string ChosenFileName() const;
    // The note line under it: why the last choice or "send" did nothing; empty when none.
    const std::string& Note() const { return m_note; }

private:
    WindowHandle m_mainWindow = 0;
    std::vector<std::string> m_portNames;
    std::string m_chosenPath;
    std::string m_note;
    bool m_sendEnabled = true;
};

}  // namespace orvelo
