/*
 * Holds the firmware dialog's state between presses and turns its buttons into records for the
 * main window. Choose admits a path only after the name and length checks, and Send later encodes
 * that stored path, so Send relies on Choose for the size limit. Refusals leave the stored path
 * alone and explain themselves in the note.
 */
#include "app/firmware_dialog_model.h"

#include "app/corvelo_hub.h"
#include "app/record_codes.h"
#include "app/texts/firmware_texts.h"
#include "app/texts/status_texts.h"
#include "app/utf16.h"
#include "platform/file/file.h"
#include "transfer/transfer_engine.h"

namespace orvelo {

bool is_firmware_file_name(const std::string& path) {
    uint32_t address = 0;
    // The address is discarded; only whether the name yields one matters here.
    return firmware_load_address(path, address);
}

bool firmware_path_fits(const std::string& path) {
    return utf8_to_utf16le(path).size() <= kMaxFirmwarePathChars * 2;
}

FirmwareChoice FirmwareDialogModel::Choose(const std::string& path) {
    if (path.empty()) return FirmwareChoice::kCancelled;
    if (!is_firmware_file_name(path)) {
        const std::string name = path_to_utf8(path_from_utf8(path).filename());
        // A path ending in a separator has an empty file name, so the note then shows the whole
        // path.
        m_note = firmware_text(FirmwareText::NotFirmware, name.empty() ? path : name);
        return FirmwareChoice::kNotFirmware;
    }
    // The length check runs on the absolute path because that is what gets sent; a short relative
    // name can grow past the limit.
    const std::string full = absolute_path(path);
    if (!firmware_path_fits(full)) {
        m_note = firmware_text(FirmwareText::PathTooLong);
        return FirmwareChoice::kPathTooLong;
    }
    m_chosenPath = full;
    m_note.clear();
    return FirmwareChoice::kTaken;
}

void FirmwareDialogModel::Send() {
    if (!m_sendEnabled) return;
    if (m_chosenPath.empty()) {
        m_note =
            firmware_text(FirmwareText::SendWithoutFile, firmware_text(FirmwareText::OpenFirmware));
        return;
    }
    m_note.clear();
    const std::vector<uint8_t> buff = utf8_to_utf16le(m_chosenPath);
    // The size is in bytes and fits 16 bits, since Choose stored no path above
    // kMaxFirmwarePathChars * 2.
    notify_main_window(m_mainWindow, CMY_MESSAGE_2, buff.data(),
                       static_cast<uint16_t>(buff.size()));
}

void FirmwareDialogModel::OpenPort(int index) {
    const auto byte = static_cast<uint8_t>(index);
    notify_main_window(m_mainWindow, CMY_MESSAGE_0, &byte, 1);
}

void FirmwareDialogModel::ClosePort() {
    const uint8_t zero = 0;
    notify_main_window(m_mainWindow, CMY_MESSAGE_1, &zero, 1);
}

FirmwareDialogTexts FirmwareDialogModel::Texts() const {
    // Filled by position, so the order must follow the fields of FirmwareDialogTexts; swapped
    // strings would still compile.
    return {text(Text::MenuUpdate), firmware_text(FirmwareText::PortGroup),
            firmware_text(FirmwareText::OpenFirmware), firmware_text(FirmwareText::SendFirmware)};
}

bool FirmwareDialogModel::IsEnabled(FirmwareControl control) const {
    switch (control) {
        case FirmwareControl::PortList:
        case FirmwareControl::OpenPort:
        case FirmwareControl::ClosePort:
            // The port half is shown but not offered: this dialog serves the firmware update.
            return false;
        case FirmwareControl::OpenFirmware:
            return true;
        case FirmwareControl::SendFirmware:
            return m_sendEnabled;
    }
    return false;
}

std::string FirmwareDialogModel::ChosenFileLine() const {
    return m_chosenPath.empty() ? firmware_text(FirmwareText::NoFirmwareChosen) : m_chosenPath;
}

std::string FirmwareDialogModel::ChosenFileName() const {
    if (m_chosenPath.empty()) return firmware_text(FirmwareText::NoFirmwareChosen);
    return path_to_utf8(path_from_utf8(m_chosenPath).filename());
}

}  // namespace orvelo
