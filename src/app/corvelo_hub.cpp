#include "app/corvelo_hub.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "app/device_command_table.h"
#include "app/texts/status_texts.h"
#include "app/utf16.h"
#include "link/hid_link.h"
#include "link/port_discovery.h"
#include "picture/picture_conversion.h"
#include "platform/file/file.h"
#include "platform/trace.h"
#include "platform/ui_loop.h"
#include "transfer/device_commands.h"

namespace orvelo {

namespace {
// The worker ends within one frame's reply time-out; this only guards against a wedged link.
constexpr auto kWorkerStopLimit = std::chrono::seconds(10);

// Pane 0 after the HID link has looked for the device: the link the frames go over now. A look
// that finds nothing while the serial port is open leaves the port named, whichever of the two
// reported first at start, and a device that leaves gives pane 0 back to the port.
Text hid_pass_text(const LinkState& link) {
    if (link.hidConnected) return Text::DeviceConnected;
    return link.serialOpen ? Text::PortOpen : Text::DeviceDisconnected;
}
}  // namespace

CorveloHub::CorveloHub(HubView& view) : m_view(view) {
    m_hMainWnd = register_window(this);
}

CorveloHub::~CorveloHub() {
    Stop();
    unregister_window(m_hMainWnd);
}

void CorveloHub::Start(const HubOptions& options) {
    m_view.SetPaneText(kStatusPaneLink, text(Text::PortClosedAtStart));
    EnumeratePorts();
    if (options.watchDevices) StartArrivalWatch();
    m_transfer.SetTimeouts(m_timeouts);
    m_workerDone = false;
    m_worker = std::thread([this] {
        m_transfer.TransferLoop();
        m_workerDone = true;
    });
    if (options.enableHid) {
        hid_link_enable(m_hMainWnd, 1, kDeviceVendorId, kDeviceProductId, L"AAA",
                        m_timeouts.reportWrite);
        m_hidEnabled = true;
    }
    m_frameLink.m_hidConnected = 0;
    m_frameLink.ResetFrameParser();
}

void CorveloHub::StartArrivalWatch() {
    m_arrival = std::make_unique<DeviceArrivalWatcher>();
    // Delivered on the UI thread, as the window gets its device-change messages.
    const bool watching = m_arrival->Start([this](DeviceChange change) {
        if (UiDispatcher* ui = ui_dispatcher()) {
            ui->Invoke([&] { OnDeviceChange(change); });
        } else {
            OnDeviceChange(change);
        }
    });
    // The tool works without arrival news; the list is then built at start only.
    if (!watching) m_view.ShowMessage("Can't register device notification: " + m_arrival->error());
}

void CorveloHub::Stop() {
    if (m_arrival) {
        // The watcher's thread may be waiting for this thread to take a change: serve it
        // while the watcher stops.
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            m_arrival->Stop();
            stopped = true;
        });
        wait_pumping([&] { return stopped.load(); }, kWorkerStopLimit);
        stopper.join();
        m_arrival.reset();
    }
    if (m_worker.joinable()) {
        m_transfer.RequestStop();
        // The worker may be waiting for this thread to take a progress record.
        wait_pumping([this] { return m_workerDone.load(); }, kWorkerStopLimit);
        m_worker.join();
    }
    if (m_hidEnabled) {
        hid_link_enable(m_hMainWnd, 0, 0, 0, nullptr);
        m_hidEnabled = false;
    }
}

void CorveloHub::report_progress(uint32_t code, uint32_t value) {
    send_notify(make_progress_record(m_hMainWnd, code, value));
}

void CorveloHub::EnumeratePorts() {
    PortList list;
    if (!orvelo::EnumeratePorts(list)) {
        // The list keeps what it held.
        trace("SetupDiGetClassDevs Err:%d\r\n", 0);
        return;
    }
    SetPortList(list);
}

void CorveloHub::SetPortList(const PortList& list) {
    const auto count = static_cast<uint8_t>(std::min(list.entries.size(), kMaxPorts));
    bool changed = count != m_portCount;
    for (size_t i = 0; i < count; ++i) {
        const PortEntry& e = list.entries[i];
        changed = changed || m_portNumbers[i] != e.number || m_portNames[i] != e.name ||
                  m_portPaths[i] != e.path;
        m_portNumbers[i] = e.number;
        m_portNames[i] = e.name;
        m_portPaths[i] = e.path;
        trace("aaaa:%s\r\n", m_portNames[i].c_str());
    }
    m_portCount = count;
    if (list.leftOut != 0) trace("%s\r\n", left_out_diagnostic(list).c_str());
    if (changed) m_view.OnPortsChanged();
}

void CorveloHub::OnDeviceChange(DeviceChange) {
    EnumeratePorts();
}

LinkState CorveloHub::Link() const {
    return LinkState{m_frameLink.m_hidConnected.load() != 0, m_frameLink.m_comm.IsOpen() != 0};
}

std::string CorveloHub::SerialErrorText() const {
    return m_frameLink.m_comm.LastErrorText();
}

void CorveloHub::LinkChanged() {
    m_view.OnLinkChanged(Link());
}

int CorveloHub::OpenSerialPort(const std::string& path) {
    CCommPort& comm = m_frameLink.m_comm;
    if (comm.IsOpen()) comm.Close();
    int opened = 1;
    if (comm.IsOpen()) {
        m_view.SetPaneText(kStatusPaneLink, text(Text::PortOpen));
    } else if (comm.Open(path, kSerialBaud)) {
        m_view.SetPaneText(kStatusPaneLink, text(Text::PortOpen));
    } else {
        opened = 0;
        m_view.SetPaneText(kStatusPaneLink, text(Text::PortError));
        // The box has room for why, which pane 0 has not.
        const std::string why = SerialErrorText();
        m_view.ShowMessage(why.empty() ? text(Text::PortError) : text(Text::PortErrorBecause, why));
    }
    LinkChanged();
    return opened;
}

void CorveloHub::CloseSerialPort() {
    CCommPort& comm = m_frameLink.m_comm;
    if (!comm.IsOpen()) return;
    comm.Close();
    m_view.SetPaneText(kStatusPaneLink, text(Text::PortClosed));
    LinkChanged();
}

void CorveloHub::QueueTransfer(uint8_t kind, const std::string& path, uint8_t slot) {
    m_transfer.Queue(kind, path, slot);
    m_view.OnTransferQueued(kind);
}

void CorveloHub::CommandSent(uint8_t command, bool sent) {
    if (!sent) trace("command %u: frame not sent\r\n", command);
    m_view.OnCommandSent(command, sent);
}

bool CorveloHub::SyncTime() {
    const bool sent = orvelo::SyncTime(m_frameLink);
    CommandSent(one_shot(DeviceCommand::SyncTime).command, sent);
    return sent;
}

bool CorveloHub::SetDisplay(uint8_t value) {
    // The toggle flips before it is sent: start from the opposite of the wanted value.
    m_displayToggle = value == 1 ? 0 : 1;
    const bool sent = send_display_toggle(m_frameLink, m_displayToggle);
    CommandSent(one_shot(DeviceCommand::DisplayToggle).command, sent);
    return sent;
}

void CorveloHub::OnOneShot(const OneShotCommand& command, const NotifyRecord& rec) {
    if (rec.payload_size() < record_bytes(command.payload)) {
        m_view.OnRequestDropped(rec.code(), DropReason::BadRecord);
        return;
    }
    const uint8_t* payload = rec.payload();
    bool sent = false;
    // No default: a command added to the table without its case here does not build.
    switch (command.id) {
        case DeviceCommand::Icons: {
            const auto mask = static_cast<uint16_t>(payload[0] | payload[1] << 8);
            trace("g2Local_1=%x\r\n", mask);
            sent = send_icon_mask(m_frameLink, mask);
            break;
        }
        case DeviceCommand::Battery:
            trace("g2Local_1=%x\r\n", payload[0]);
            sent = send_battery_state(m_frameLink, payload[0]);
            break;
        case DeviceCommand::Format:
            sent = send_format(m_frameLink);
            break;
        case DeviceCommand::SyncTime:
            SyncTime();
            return;
        case DeviceCommand::DisplayToggle:
            sent = send_display_toggle(m_frameLink, m_displayToggle);
            break;
        case DeviceCommand::kCount:
            return;
    }
    CommandSent(command.command, sent);
}

intptr_t CorveloHub::OnNotify(const NotifyRecord& rec) {
    if (const OneShotCommand* command = one_shot_for_record(rec.code())) {
        OnOneShot(*command, rec);
        return 0;
    }
    switch (rec.code()) {
        case CMY_MESSAGE_0:
            OnOpenPort(rec);
            break;
        case CMY_MESSAGE_1:
            CloseSerialPort();
            break;
        case CMY_MESSAGE_2:
            OnQueueFirmware(rec);
            break;
        case CMY_MESSAGE_16:
            OnQueuePicture(rec);
            break;
        case CMY_MESSAGE_32:
            OnProgress(rec, true);
            break;
        case CMY_MESSAGE_33:
            OnProgress(rec, false);
            break;
        case HID_NOTIFY_CONNECT:
            OnHidConnect(rec);
            break;
        case HID_NOTIFY_DATA:
            OnHidData(rec);
            break;
        default:
            break;
    }
    return 0;
}

void CorveloHub::OnOpenPort(const NotifyRecord& rec) {
    // The dialog only offers listed ports; an index past the list would open a stale entry.
    if (rec.payload_size() < 1 || rec.payload()[0] >= m_portCount) {
        m_view.OnRequestDropped(rec.code(), DropReason::BadRecord);
        return;
    }
    const uint8_t index = rec.payload()[0];
    trace("ffff=%d %d \r\n", index, m_portNumbers[index]);
    OpenSerialPort(m_portPaths[index]);
}

void CorveloHub::OnQueueFirmware(const NotifyRecord& rec) {
    const LinkState link = Link();
    if (!link.hidConnected && !link.serialOpen) {
        // The window says nothing here; a front end that waits for the download must know.
        m_view.OnRequestDropped(rec.code(), DropReason::NoLink);
        return;
    }
    const std::string path = utf16le_to_utf8(rec.payload(), rec.payload_size() / 2);
    QueueTransfer(kTransferFirmware, path, 0);
    trace("%s\r\n", path.c_str());
}

void CorveloHub::OnQueuePicture(const NotifyRecord& rec) {
    if (rec.payload_size() < 1) {
        m_view.OnRequestDropped(rec.code(), DropReason::BadRecord);
        return;
    }
    trace("CMY_MESSAGE_16\r\n");
    QueueTransfer(kTransferPicture, current_directory() + "/" + kPictureFileName, rec.payload()[0]);
}

void CorveloHub::OnProgress(const NotifyRecord& rec, bool firmware) {
    const uint32_t value = rec.word(5);
    const uint32_t stage = value & 0xF0000;
    const int number = static_cast<int>(value & 0xFF);
    if (stage == kProgressStarted) {
        m_view.SetProgress(0);
        m_view.SetPaneText(kStatusPaneTransfer,
                           text(firmware ? Text::FirmwareStarted : Text::PictureStarted));
    }
    if (stage == kProgressRunning) {
        m_view.SetPaneText(kStatusPaneTransfer,
                           text(firmware ? Text::FirmwareRunning : Text::PictureRunning, number));
        m_view.SetProgress(number);
    }
    if (stage == kProgressEnded) {
        m_view.SetProgress(100);
        const bool ok = number == 0;
        const Text t = firmware ? (ok ? Text::FirmwareOk : Text::FirmwareFail)
                                : (ok ? Text::PictureOk : Text::PictureFail);
        m_view.SetPaneText(kStatusPaneTransfer, text(t));
        const uint8_t kind = firmware ? kTransferFirmware : kTransferPicture;
        // The worker keeps how it ended; an end record from elsewhere has only its word.
        TransferEnd end = m_transfer.TakeEnd().value_or(
            TransferEnd{kind, ok ? TransferOutcome::Ok : TransferOutcome::DeviceFailed,
                        static_cast<uint8_t>(number)});
        m_view.OnTransferEnded(end);
    }
}

void CorveloHub::OnHidConnect(const NotifyRecord& rec) {
    if (rec.payload_size() < 1) return;
    const uint8_t count = rec.payload()[0];
    trace("gLocal_1=%x\r\n", count);
    m_frameLink.m_hidConnected = count != 0 ? 1 : 0;
    m_view.SetPaneText(kStatusPaneLink, text(hid_pass_text(Link())));
    LinkChanged();
}

void CorveloHub::OnHidData(const NotifyRecord& rec) {
    if (rec.payload_size() < kHidDataPayload) return;
    const uint8_t* report = rec.payload() + kHidDataReportOffset;
    m_frameLink.ParseFrameBytes(report, kHidDataReportBytes);
}

}  // namespace orvelo
