#include "app/corvelo_hub.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "app/status_texts.h"
#include "app/utf16.h"
#include "link/hid_link.h"
#include "link/port_discovery.h"
#include "platform/process_flags.h"
#include "platform/trace.h"
#include "platform/ui_loop.h"
#include "transfer/device_commands.h"

namespace orvelo {

namespace {
constexpr size_t kHidDataPayload = 68;
constexpr size_t kHidReportOffset = 4;
constexpr size_t kHidReportBytes = 64;
// The worker ends within one frame's reply time-out; this only guards against a wedged link.
constexpr auto kWorkerStopLimit = std::chrono::seconds(10);

std::string current_directory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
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
    g_isChinese = 0;
    m_view.SetPaneText(kStatusPaneLink, text(Text::PortClosedAtStart));
    EnumeratePorts();
    if (options.watchDevices) StartArrivalWatch();
    m_workerDone = false;
    m_worker = std::thread([this] {
        TransferLoop();
        m_workerDone = true;
    });
    if (options.enableHid) {
        hid_link_enable(m_hMainWnd, 1, kDeviceVendorId, kDeviceProductId, L"AAA");
        m_hidEnabled = true;
    }
    m_hidConnected = 0;
    ResetFrameParser();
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
        RequestStop();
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
    m_portCount = static_cast<uint8_t>(std::min(list.entries.size(), kMaxPorts));
    for (size_t i = 0; i < m_portCount; ++i) {
        m_portNumbers[i] = list.entries[i].number;
        m_portNames[i] = list.entries[i].name;
        m_portPaths[i] = list.entries[i].path;
        trace("aaaa:%s\r\n", m_portNames[i].c_str());
    }
    if (list.leftOut != 0) trace("%s\r\n", left_out_diagnostic(list).c_str());
}

void CorveloHub::OnDeviceChange(DeviceChange) {
    EnumeratePorts();
}

int CorveloHub::OpenSerialPort(const std::string& path) {
    if (m_comm.IsOpen()) m_comm.Close();
    if (m_comm.IsOpen()) {
        m_view.SetPaneText(kStatusPaneLink, text(Text::PortOpen));
        return 1;
    }
    if (m_comm.Open(path, kSerialBaud)) {
        m_view.SetPaneText(kStatusPaneLink, text(Text::PortOpen));
        return 1;
    }
    m_view.SetPaneText(kStatusPaneLink, text(Text::PortError));
    m_view.ShowMessage(text(Text::PortError));
    return 0;
}

void CorveloHub::QueueTransfer(uint8_t kind, const std::string& path, uint8_t slot) {
    {
        std::lock_guard lock(m_requestLock);
        m_transferKind = kind;
        m_transferPath = path;
        if (kind == kTransferPicture) m_pictureSlot = slot;
    }
    m_hTransferEvent.Set();
}

void CorveloHub::SyncTime() {
    orvelo::SyncTime(*this);
}

intptr_t CorveloHub::OnNotify(const NotifyRecord& rec) {
    const size_t size = rec.payload_size();
    const uint8_t* payload = rec.payload();
    switch (rec.code()) {
        case CMY_MESSAGE_0:
            OnOpenPort(rec);
            break;
        case CMY_MESSAGE_1:
            OnClosePort();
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
        case CMY_MESSAGE_100:
            if (size >= 2) {
                const auto mask = static_cast<uint16_t>(payload[0] | payload[1] << 8);
                trace("g2Local_1=%x\r\n", mask);
                send_icon_mask(*this, mask);
            }
            break;
        case CMY_MESSAGE_101:
            if (size >= 1) {
                trace("g2Local_1=%x\r\n", payload[0]);
                send_battery_state(*this, payload[0]);
            }
            break;
        case CMY_MESSAGE_102:
            send_format(*this);
            break;
        case CMY_MESSAGE_103:
            SyncTime();
            break;
        case CMY_MESSAGE_105:
            send_display_toggle(*this, m_displayToggle);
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
    if (rec.payload_size() < 1) return;
    const uint8_t index = rec.payload()[0];
    // The dialog only offers listed ports; an index past the list would open a stale entry.
    if (index >= m_portCount) return;
    trace("ffff=%d %d \r\n", index, m_portNumbers[index]);
    OpenSerialPort(m_portPaths[index]);
}

void CorveloHub::OnClosePort() {
    if (!m_comm.IsOpen()) return;
    m_comm.Close();
    m_view.SetPaneText(kStatusPaneLink, text(Text::PortClosed));
}

void CorveloHub::OnQueueFirmware(const NotifyRecord& rec) {
    if (m_hidConnected.load() == 0 && !m_comm.IsOpen()) return;
    const std::string path = utf16le_to_utf8(rec.payload(), rec.payload_size() / 2);
    QueueTransfer(kTransferFirmware, path, 0);
    trace("%s\r\n", path.c_str());
}

void CorveloHub::OnQueuePicture(const NotifyRecord& rec) {
    if (rec.payload_size() < 1) return;
    trace("CMY_MESSAGE_16\r\n");
    QueueTransfer(kTransferPicture, current_directory() + "/jpg.bin", rec.payload()[0]);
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
    }
}

void CorveloHub::OnHidConnect(const NotifyRecord& rec) {
    if (rec.payload_size() < 1) return;
    const uint8_t count = rec.payload()[0];
    trace("gLocal_1=%x\r\n", count);
    m_hidConnected = count != 0 ? 1 : 0;
    m_view.SetPaneText(kStatusPaneLink,
                       text(count != 0 ? Text::DeviceConnected : Text::DeviceDisconnected));
}

void CorveloHub::OnHidData(const NotifyRecord& rec) {
    if (rec.payload_size() < kHidDataPayload) return;
    const uint8_t* report = rec.payload() + kHidReportOffset;
    for (size_t i = 0; i < kHidReportBytes; ++i) ParseFrameByte(report[i]);
}

}  // namespace orvelo
