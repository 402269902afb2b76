// The non-UI part of the main window: the link state, the transfer request, the port list and
// the dispatch of every notification record. The window, the CLI and the tests all run this
// same OnNotify; what it shows and what happened go to the front end through HubView.
//
// The hub is made of the frame link (`m_frameLink`: `m_comm`, `m_hidConnected`, the frame
// receiver) and the transfer engine (`m_transfer`: the request fields, `m_hTransferEvent`,
// the worker's body); front ends reach them only through the operations below.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/record_codes.h"
#include "app/status_panes.h"
#include "link/frame_link.h"
#include "link/link_timeouts.h"
#include "link/port_discovery.h"
#include "platform/devices/device_arrival.h"
#include "platform/notify.h"
#include "transfer/transfer_engine.h"

namespace orvelo {

struct OneShotCommand;  // app/device_command_table.h

constexpr int kSerialBaud = 115200;
constexpr size_t kMaxPorts = kPortListCapacity;
// The firmware path travels as UTF-16 in the record's 1000 payload bytes.
constexpr size_t kMaxFirmwarePathChars = NotifyRecord::kMaxPayload / 2;

// Which links are up, as the hub sees them after a link event.
struct LinkState {
    bool hidConnected = false;  // the HID link has taken a device; frames go there
    bool serialOpen = false;    // the serial port is open; frames go there without HID
    bool operator==(const LinkState&) const = default;
};

// Why a record asked for something that the hub did not do.
enum class DropReason : uint8_t {
    NoLink,     // a firmware request with neither link up (the window shows nothing)
    BadRecord,  // a payload too short, or a port index past the port list
};

// What the hub tells its front end. Every call comes on the UI thread, from OnNotify or from
// a hub operation; none may wait for another thread. Within one record the texts come first
// and the event after them, so a view that reacts to an event sees the texts already set.
class HubView {
public:
    virtual ~HubView() = default;

    // The texts, exactly as the window shows them: pane 0 (kStatusPaneLink) is the link,
    // pane 2 (kStatusPaneTransfer) the transfer; the progress bar runs 0 to 100; the message
    // box has an OK button (a port that failed to open: "port error" with the system's reason).
    // Texts follow g_isChinese at the moment they are set.
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void ShowMessage(const std::string& text) = 0;

    // What happened, for front ends that decide by it (exit status, dialogs, tests). Never
    // search the texts for this. The defaults ignore the event.

    // A download was asked for and handed to the worker: its kind (kTransferFirmware /
    // kTransferPicture). OnTransferEnded follows once the worker has served it.
    virtual void OnTransferQueued(uint8_t kind) { (void)kind; }
    // A download ended: its kind (kTransferFirmware / kTransferPicture), the result byte of
    // the progress word (0 success) and how it came about (the device's answer, or why the
    // host gave up). Exactly one per queued request that the worker served.
    virtual void OnTransferEnded(const TransferEnd& end) { (void)end; }
    // A record's request was not carried out: `code` is the record's code (CMY_MESSAGE_2 for
    // a firmware request without a link, which sets no text).
    virtual void OnRequestDropped(uint32_t code, DropReason reason) {
        (void)code;
        (void)reason;
    }
    // A link event: a HID connect record, or the serial port opened, failed or closed.
    virtual void OnLinkChanged(const LinkState& state) { (void)state; }
    // The serial port list was rebuilt with other contents; read it with PortCount() and
    // PortName(i).
    virtual void OnPortsChanged() {}
    // A one-shot command (a row of app/device_command_table.h, by its command byte) was
    // handed to SendFrame: `sent` says whether its frame left. With no link up nothing leaves.
    virtual void OnCommandSent(uint8_t command, bool sent) {
        (void)command;
        (void)sent;
    }
};

struct HubOptions {
    bool enableHid = true;     // take the HID device when present
    bool watchDevices = true;  // rebuild the port list when a device arrives or leaves
};

class CorveloHub : public NotifyTarget, private TransferReporter {
public:
    explicit CorveloHub(HubView& view);
    ~CorveloHub() override;
    CorveloHub(const CorveloHub&) = delete;
    CorveloHub& operator=(const CorveloHub&) = delete;

    // The background start of the main window: pane 0 (in the language of the moment), port
    // list, transfer worker, HID link, receiver reset. Call on the UI thread.
    void Start(const HubOptions& options = {});
    // How long to wait for the device; the device's pace unless changed. Call before Start.
    void SetTimeouts(const LinkTimeouts& timeouts) { m_timeouts = timeouts; }
    // Stops the arrival watch, the worker (a download stops at its next frame boundary and
    // ends with TransferOutcome::Stopped) and the HID link, and joins them; safe to call
    // twice. Call on the UI thread; it serves records while it waits.
    void Stop();

    // Every record of the pages, the dialog, the HID link and the worker. UI thread.
    intptr_t OnNotify(const NotifyRecord& rec) override;
    // Where records for the hub go: the `m_hMainWnd` that pages and dialogs send to.
    WindowHandle MainWindow() const { return m_hMainWnd; }

    // Operations for front ends, on the UI thread. The buttons' records reach the same code.

    // Closes an open port, then opens `path` at 115200 8N1; pane 0 and, on failure, the
    // message tell the outcome. 1 opened, 0 failed (SerialErrorText() says why).
    int OpenSerialPort(const std::string& path);
    // Closes the serial port if it is open (pane 0 "port is close").
    void CloseSerialPort();
    // A download request as the records make it; `slot` counts for pictures only.
    void QueueTransfer(uint8_t kind, const std::string& path, uint8_t slot);
    // Command 30 with the local time; true when the frame left.
    bool SyncTime();
    // Command 28 with `value` (0 time, 1 pictures); the next "picture or time" press flips
    // from it. True when the frame left.
    bool SetDisplay(uint8_t value);
    // Lists the serial ports again (OnPortsChanged when the list differs).
    void EnumeratePorts();
    // A device arrived or left: the serial ports are listed again.
    void OnDeviceChange(DeviceChange change);

    LinkState Link() const;
    // Why the last serial open failed, in words.
    std::string SerialErrorText() const;
    uint8_t PortCount() const { return m_portCount; }
    // Entry i (< PortCount()) of the port list: display name, port number, device path.
    const std::string& PortName(size_t i) const { return m_portNames.at(i); }
    uint8_t PortNumber(size_t i) const { return m_portNumbers.at(i); }
    const std::string& PortPath(size_t i) const { return m_portPaths.at(i); }
    // The list as a whole, as EnumeratePorts would set it (tests and front ends with their
    // own source of ports).
    void SetPortList(const PortList& list);

private:
    friend class HubInspector;  // tests look at the frame link and the request fields

    void report_progress(uint32_t code, uint32_t value) override;
    void StartArrivalWatch();
    void OnOpenPort(const NotifyRecord& rec);
    void OnQueueFirmware(const NotifyRecord& rec);
    void OnQueuePicture(const NotifyRecord& rec);
    void OnOneShot(const OneShotCommand& command, const NotifyRecord& rec);
    void OnProgress(const NotifyRecord& rec, bool firmware);
    void OnHidConnect(const NotifyRecord& rec);
    void OnHidData(const NotifyRecord& rec);
    void CommandSent(uint8_t command, bool sent);
    void LinkChanged();

    HubView& m_view;
    WindowHandle m_hMainWnd = 0;
    uint8_t m_displayToggle = 0;
    uint8_t m_portCount = 0;
    std::array<uint8_t, kMaxPorts> m_portNumbers{};
    std::array<std::string, kMaxPorts> m_portNames;
    std::array<std::string, kMaxPorts> m_portPaths;  // what a port is opened by on Linux

    FrameLink m_frameLink;
    TransferEngine m_transfer{m_frameLink, *this};

    std::thread m_worker;
    std::atomic<bool> m_workerDone{true};
    bool m_hidEnabled = false;
    LinkTimeouts m_timeouts;
    std::unique_ptr<DeviceArrivalWatcher> m_arrival;
};

}  // namespace orvelo
