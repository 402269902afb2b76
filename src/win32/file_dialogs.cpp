/*
 * Asks the user for a picture or firmware file through the common open dialog and gives the path
 * back in UTF-8. ChooseFileToOpen takes its filter from file_filter, which joins a label and the
 * patterns of the kind's extensions. Callers share one static chooser and do not own it.
 */
#include "win32/file_dialogs.h"

#include <commdlg.h>

#include <vector>

#include "app/texts/window_texts.h"

namespace orvelo::win32 {

namespace {

// Long paths are allowed (the manifest says so): room for the longest.
constexpr DWORD kPathCapacity = 32768;

// Extensions "bin" and "hex" would give "*.bin;*.hex".
template <size_t N>
std::wstring patterns(const char* const (&extensions)[N]) {
    std::wstring out;
    for (const char* ext : extensions) {
        if (!out.empty()) out += L';';
        out += L"*." + widen(ext);
    }
    return out;
}

class SystemFileChooser : public FileChooser {
public:
    std::string ChooseFileToOpen(HWND owner, FileKind kind) override {
        // Kept in a variable because `ofn` holds only a pointer to it until the dialog returns.
        const std::wstring filter = file_filter(kind);
        std::vector<wchar_t> name(kPathCapacity, L'\0');
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = name.data();
        ofn.nMaxFile = kPathCapacity;
        // The current folder is where "jpg.bin" is written and sent from: browsing must not
        // move it.
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                    OFN_NOCHANGEDIR;
        // Cancelling and a failure of the dialog both give the empty string.
        if (!GetOpenFileNameW(&ofn)) return {};
        return narrow(name.data());
    }
};

}  // namespace

FileChooser& system_file_chooser() {
    static SystemFileChooser chooser;
    return chooser;
}

std::wstring file_filter(FileKind kind) {
    const bool picture = kind == FileKind::Picture;
    std::wstring filter =
        widen(window_text(picture ? WindowText::PictureFilter : WindowText::FirmwareFilter));
    // Appended as single characters: a NUL inside a string literal would end the appended text.
    filter += L'\0';
    filter += picture ? patterns(kPictureExtensions) : patterns(kFirmwareExtensions);
    filter += L'\0';
    filter += L'\0';
    return filter;
}

}  // namespace orvelo::win32
