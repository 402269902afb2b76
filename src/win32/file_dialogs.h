// The open-file dialogs of the picture page and the firmware dialog, behind an interface so
// that tests can answer them.
#pragma once

#include <string>

#include "win32/win32_common.h"

namespace orvelo::win32 {

enum class FileKind { Picture, Firmware };

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file's full path in UTF-8, empty when the user cancels.
    virtual std::string ChooseFileToOpen(HWND owner, FileKind kind) = 0;
};

// The system's open-file dialog.
FileChooser& system_file_chooser();

// The dialog's filter as the system takes it: label, NUL, patterns, NUL, NUL.
std::wstring file_filter(FileKind kind);

}  // namespace orvelo::win32
