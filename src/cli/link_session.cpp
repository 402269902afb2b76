/*
 * Runs the hub without a window. LinkSession starts a CorveloHub over a serial port or HID, with
 * TerminalView receiving its callbacks. TerminalView keeps what arrives in plain members and,
 * between BeginTransfer and EndTransfer, also prints progress. The session's waits serve the UI
 * loop until those members show the awaited event, so Open must come before Notify or a wait for a
 * transfer.
 */
#include "cli/link_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/texts/access_words.h"
#include "app/texts/status_texts.h"
#include "link/hid_link.h"
#include "platform/console.h"
#include "platform/event.h"
#include "platform/file/file.h"
#include "platform/hid/device_access.h"
#include "platform/hid/hid_backend.h"
#include "platform/trace.h"
#include "sim/simulated_device.h"

namespace orvelo::cli {

namespace {
// The HID monitor looks at the interfaces as soon as the link starts, so a present device is
// taken at once. This leaves room for a slow enumeration.
constexpr auto kHidConnectWait = std::chrono::milliseconds(1500);
// Draw's two literals must be at least this long, since the precision in %.*s can cut a string but
// not lengthen it.
constexpr int kBarWidth = 30;
}  // namespace

void TerminalView::SetPaneText(int pane, const std::string& text) {
    if (pane == kStatusPaneLink) linkText = text;
    if (pane != kStatusPaneTransfer) return;
    // Without a terminal, a line per stage: this one for the start (the bar is at 0 then);
    // the command prints the outcome, and the percentages would only fill a log.
    if (m_drawing && !m_tty && transferText.empty() && progress == 0)
        print_text(stdout, "%s\n", text.c_str());
    // Stored only after the test above, which needs the previous text: once this is no longer
    // empty, later texts of the same transfer print nothing.
    transferText = text;
}

// Kept even when nothing is drawn, because SetPaneText looks for position 0. The value is stored
// as it came; Draw clamps it.
void TerminalView::SetProgress(int position) {
    progress = position;
    if (m_drawing && m_tty) Draw();
}

// The window's message box; the CLI reports the same failure itself, with its reason.
void TerminalView::ShowMessage(const std::string& text) {
    message = text;
}

// Entries are appended and stay: WaitForTransfer remembers by index how many it has handed out, so
// removing one here would make it miss an event.
void TerminalView::OnTransferEnded(const TransferEnd& end) {
    transfersEnded.push_back(end);
}

void TerminalView::OnRequestDropped(uint32_t code, DropReason) {
    droppedRequests.push_back(code);
}

// OpenHid's wait ends when the state stored here has hidConnected set.
void TerminalView::OnLinkChanged(const LinkState& state) {
    link = state;
}

void TerminalView::OnCommandSent(uint8_t command, bool sent) {
    commandsSent.emplace_back(command, sent);
}

void TerminalView::BeginTransfer(uint64_t size) {
    m_drawing = true;
    m_tty = stdout_is_terminal();
    m_size = size;
    m_startNs = perf_counter();
    // -1 means no position has come yet, so SetPaneText holds back its start line until the hub
    // reports 0.
    progress = -1;
    transferText.clear();
}

void TerminalView::EndTransfer() {
    // The bar is redrawn on one line and has no line feed of its own; this moves the next output
    // below it.
    if (m_barShown) print_text(stdout, "\n");
    m_drawing = false;
    m_barShown = false;
}

// The byte count is derived from the percentage, not measured. With a size of 20000 at position 45
// after 2 seconds: 9000 bytes, 13 of 30 cells filled, 4.5 kB/s.
void TerminalView::Draw() {
    const int pct = std::clamp(progress, 0, 100);
    const uint64_t bytes = m_size * static_cast<uint64_t>(pct) / 100;
    const double seconds = static_cast<double>(perf_counter() - m_startNs) / 1e9;
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds / 1000.0 : 0.0;
    const int filled = pct * kBarWidth / 100;
    print_text(stdout, "\r[%.*s%.*s] %3d%%  %llu/%llu bytes  %.1f kB/s ", filled,
               "##############################", kBarWidth - filled,
               "..............................", pct, static_cast<unsigned long long>(bytes),
               static_cast<unsigned long long>(m_size), rate);
    // The text ends without a line feed, so a line-buffered stdout would hold it back.
    std::fflush(stdout);
    m_barShown = true;
}

LinkSession::LinkSession() = default;

LinkSession::~LinkSession() {
    // Stopped while the simulator, the view and the loop still exist; the members are destroyed
    // only after this body. The hub is null if Open was never called.
    if (m_hub) m_hub->Stop();
}

int LinkSession::Open(const GlobalOptions& options) {
    if (!options.serialPort.empty()) {
        m_hub = std::make_unique<CorveloHub>(m_view);
        // HID is off here, so the named port is the session's only link.
        m_hub->Start(HubOptions{.enableHid = false, .watchDevices = false});
        if (m_hub->OpenSerialPort(options.serialPort)) return kExitOk;
        return report_error("cannot open " + options.serialPort + ": " + m_hub->SerialErrorText(),
                            kExitNoLink);
    }
    return OpenHid(options.simulate);
}

int LinkSession::OpenHid(bool simulated) {
    if (simulated) {
        // The backend is switched and the simulated device attached before the hub starts, so that
        // the first look at the interfaces can find it.
        use_virtual_hid_backend();
        m_simulator = sim::attach_simulated_device();
    }
    m_hub = std::make_unique<CorveloHub>(m_view);
    m_hub->Start(HubOptions{.enableHid = true, .watchDevices = false});
    if (RunUntil([this] { return m_view.link.hidConnected; }, kHidConnectWait)) return kExitOk;
    return report_error(hid_absence_reason(), kExitNoLink);
}

std::string device_access_line() {
    const std::optional<DeviceAccessFix> fix = device_access_fix();
    return fix ? access_fix_line(*fix, Language::kEnglish) : std::string();
}

std::string hid_absence_reason() {
    HidBackend& backend = hid_backend();
    const std::vector<HidOpenFailure> failures = backend.OpenFailures();
    // A failure counts only if its path belongs to an interface listed now with the device's ids;
    // one left from an unplugged device falls through to the last message.
    for (const HidInterfaceInfo& info : backend.ListInterfaces()) {
        if (info.vendorId != kDeviceVendorId || info.productId != kDeviceProductId) continue;
        for (const HidOpenFailure& f : failures) {
            if (f.path != info.path) continue;
            std::string reason =
                "the device is at " + f.path + " but cannot be opened: " + f.message;
            const std::string fix = f.permissionDenied ? device_access_line() : std::string();
            if (!fix.empty()) reason += "\n  " + fix;
            return reason;
        }
    }
    return "no device found: is it plugged in? ('orvelo-cli list' shows what is present)";
}

void LinkSession::Notify(uint32_t code, const void* payload, uint16_t length) {
    notify_main_window(m_hub->MainWindow(), code, payload, length);
}

// Each call consumes at most one event, and an end goes before a drop. With two ends recorded and
// m_transfersSeen at 1, it returns transfersEnded[1] and moves the index to 2; an unseen drop
// waits for the next call.
std::optional<TransferEnd> LinkSession::WaitForTransfer(std::chrono::milliseconds limit,
                                                        bool& dropped) {
    dropped = false;
    // Events that came before the wait count too: a request dropped at once, or a download
    // that ended before anybody looked.
    RunUntil(
        [&] {
            return m_view.transfersEnded.size() > m_transfersSeen ||
                   m_view.droppedRequests.size() > m_droppedSeen;
        },
        limit);
    if (m_view.transfersEnded.size() > m_transfersSeen)
        return m_view.transfersEnded[m_transfersSeen++];
    if (m_view.droppedRequests.size() > m_droppedSeen) {
        ++m_droppedSeen;
        dropped = true;
    }
    // Reached for a drop and for a timeout alike; only `dropped` tells them apart.
    return std::nullopt;
}

bool LinkSession::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    return m_loop.RunUntil(pred, timeout);
}

}  // namespace orvelo::cli
