// Picture and firmware downloads, with progress on the terminal.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/record_codes.h"
#include "app/utf16.h"
#include "cli/commands.h"
#include "cli/link_session.h"
#include "cli/outputs.h"
#include "cli/png_writer.h"
#include "picture/picture_conversion.h"
#include "platform/console.h"
#include "platform/file/file.h"
#include "platform/notify.h"
#include "sim/device_screen.h"

namespace orvelo::cli {

namespace {

// Checks that the file can be read and returns its size; prints why not and returns false.
bool check_file(const std::string& path, uint64_t maxSize, const char* what, uint64_t& size) {
    const FileStatus status = file_status(path);
    if (status.kind == FileKind::kMissing || status.kind == FileKind::kUnknown) {
        report_error(std::string("cannot read ") + what + " " + path + ": " + status.error);
        return false;
    }
    if (status.kind != FileKind::kRegular) {
        report_error(path + " is not a file");
        return false;
    }
    std::string error;
    std::FILE* probe = open_file(path, "rb", &error);
    if (probe == nullptr) {
        report_error(std::string("cannot read ") + what + " " + path + ": " + error);
        return false;
    }
    std::fclose(probe);
    size = status.size;
    if (size > maxSize) {
        report_error(path + " is too large for the device (" + std::to_string(size) +
                     " bytes; at most " + std::to_string(maxSize) + ")");
        return false;
    }
    return true;
}

// The full path with the file's own name as the user gave it: a link "new.img" to "blob-v2" is
// still an .img file, since its name decides the load address. Only the folder is resolved.
std::string absolute_keeping_name(const std::string& path) {
    const std::filesystem::path given = path_from_utf8(path);
    const std::filesystem::path name = given.filename();
    if (name.empty() || name == "." || name == "..") return path;
    const std::string folder =
        given.parent_path().empty() ? "." : path_to_utf8(given.parent_path());
    return path_to_utf8(path_from_utf8(canonical_name(folder)) / name);
}

// The longest a download of `size` bytes can take before the worker gives up: every frame
// with all its tries, each try a reply time-out after four bounded report writes. Only a
// guard: the worker always ends a download it started.
std::chrono::milliseconds transfer_limit(uint64_t size) {
    const LinkTimeouts t;
    const uint64_t frames = size / kDataChunk + 1;
    const double perTry =
        static_cast<double>(t.data) + 4 * std::chrono::duration<double>(t.reportWrite).count();
    const double seconds = static_cast<double>(frames) * kMaxTries * perTry +
                           std::max(t.pictureStart, t.firmwareStart) +
                           std::max(t.pictureEnd, t.firmwareEnd) + 60.0;
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0));
}

const char* outcome_reason(TransferOutcome outcome) {
    switch (outcome) {
        case TransferOutcome::Ok:
            return nullptr;
        case TransferOutcome::DeviceFailed:
            return "the device reported a failure";
        case TransferOutcome::Refused:
            return "the device refused the download";
        case TransferOutcome::NoReply:
            return "the device did not answer";
        case TransferOutcome::FileUnusable:
            return "the file could not be read";
        case TransferOutcome::Stopped:
            return "the download was stopped";
    }
    return nullptr;
}

// Serves the UI thread until the download ends (or the request is dropped); the exit status
// comes from that event, the printed line from the status text.
int wait_for_outcome(LinkSession& session, uint64_t size) {
    TerminalView& view = session.view();
    view.BeginTransfer(size);
    bool dropped = false;
    const std::optional<TransferEnd> end = session.WaitForTransfer(transfer_limit(size), dropped);
    view.EndTransfer();
    if (!end) {
        // Dropped: the link went away between opening it and the request.
        return report_error(dropped ? "the download was not started: no link to the device"
                                    : "the download did not end in time");
    }
    print_text(stdout, "%s\n", view.transferText.c_str());
    if (end->ok()) return kExitOk;
    if (const char* reason = outcome_reason(end->outcome)) {
        if (end->outcome == TransferOutcome::DeviceFailed)
            return report_error(std::string(reason) + " (result " + std::to_string(end->result) +
                                ")");
        return report_error(reason);
    }
    return kExitFailed;
}

// With --simulate-device there is no screen to look at: say what the device now holds.
void describe_simulator(const LinkSession& session) {
    const sim::SimulatedDevice* device = session.simulator();
    if (device == nullptr) return;
    const sim::DeviceState state = device->State();
    for (const auto& [slot, bytes] : state.pictures)
        print_text(stdout, "simulated device: picture %u holds %zu bytes\n", slot, bytes.size());
    if (state.firmware)
        print_text(stdout, "simulated device: firmware of %zu bytes at 0x%X\n",
                   state.firmware->bytes.size(), state.firmware->loadAddress);
}

// The simulated device's screen after the download, as a PNG: what arrived is what shows.
int write_device_screen(const LinkSession& session, uint8_t slot, const std::string& path) {
    const sim::DeviceState state = session.simulator()->State();
    const auto stored = state.pictures.find(slot);
    if (stored == state.pictures.end())
        return report_error("the simulated device holds no picture " + std::to_string(slot) +
                            ", so its screen was not written");
    std::string error;
    const std::optional<PictureCanvas> screen = sim::render_device_picture(stored->second, &error);
    if (!screen) return report_error("the simulated device cannot show the picture: " + error);
    if (!write_canvas_png(path, *screen, error))
        return report_error("the device screen could not be written: " + error);
    print_text(stdout, "device screen: %s\n", output_words(path).c_str());
    return kExitOk;
}

}  // namespace

int cmd_send_picture(const GlobalOptions& options, const Args& args) {
    unsigned long slot = 2;
    std::string file;
    std::string screen;  // PNG of the simulated device's screen afterwards
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--slot") {
            if (i + 1 >= args.size() || !parse_number(args[i + 1], 2, slot) || slot < 1)
                return usage_error("--slot takes 1 (power-on picture) or 2 (picture loop)");
            ++i;
        } else if (args[i] == "--device-screen") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return usage_error("--device-screen needs a file name for the PNG");
            screen = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return usage_error("unknown option '" + args[i] + "' for send-picture");
        } else if (file.empty()) {
            file = args[i];
        } else {
            return usage_error("send-picture takes [--slot 1|2] [--device-screen PNG] [FILE]");
        }
    }
    if (!screen.empty() && !options.simulate)
        return usage_error(
            "--device-screen shows the simulated device's screen: it needs "
            "--simulate-device");
    const bool useDefault = file.empty();
    if (useDefault) file = kPictureFileName;
    if (int rc = refuse_missing_input(file); rc != kExitOk) return rc;
    if (!screen.empty()) {
        const std::vector<OutputName> outputs{{"--device-screen", screen}};
        if (int rc = check_output_names(file, outputs); rc != kExitOk) return rc;
        if (int rc = check_output_places(outputs); rc != kExitOk) return rc;
    }
    uint64_t size = 0;
    if (!check_file(file, kMaxPictureSize, "picture", size)) return kExitFailed;

    LinkSession session;
    if (int rc = session.Open(options); rc != kExitOk) return rc;
    if (useDefault) {
        const uint8_t payload = static_cast<uint8_t>(slot);
        session.Notify(CMY_MESSAGE_16, &payload, 1);  // as the window's "send file" does
    } else {
        session.hub().QueueTransfer(kTransferPicture, canonical_name(file),
                                    static_cast<uint8_t>(slot));
    }
    const int status = wait_for_outcome(session, size);
    describe_simulator(session);
    if (status != kExitOk || screen.empty()) return status;
    return write_device_screen(session, static_cast<uint8_t>(slot), screen);
}

int cmd_send_firmware(const GlobalOptions& options, const Args& args) {
    if (args.size() != 1) return usage_error("send-firmware takes one FILE (*.lin or *.img)");
    if (int rc = refuse_missing_input(args[0]); rc != kExitOk) return rc;
    const std::string path = absolute_keeping_name(args[0]);
    uint32_t address = 0;
    if (!firmware_load_address(path, address))
        return report_error(args[0] + " is not a firmware file: its name must end in .lin or .img");
    uint64_t size = 0;
    if (!check_file(path, UINT32_MAX, "firmware", size)) return kExitFailed;
    const std::vector<uint8_t> wide = utf8_to_utf16le(path);
    if (wide.size() > NotifyRecord::kMaxPayload)
        return report_error("the firmware path is too long (over " +
                            std::to_string(kMaxFirmwarePathChars) + " characters)");

    LinkSession session;
    if (int rc = session.Open(options); rc != kExitOk) return rc;
    session.Notify(CMY_MESSAGE_2, wide.data(), static_cast<uint16_t>(wide.size()));
    const int status = wait_for_outcome(session, size);
    describe_simulator(session);
    return status;
}

}  // namespace orvelo::cli
