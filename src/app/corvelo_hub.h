// The non-UI part of the main window: the link state, the transfer request, the port list and
// the dispatch of every notification record. The window, the CLI and the tests all run this
// same OnNotify; what it shows goes through HubView.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "link/port_discovery.h"
#include "platform/devices/device_arrival.h"
#include "platform/notify.h"
#include "transfer/transfer_engine.h"

namespace orvelo {

constexpr int kStatusPaneLink = 0;
constexpr int kStatusPaneTransfer = 2;
constexpr int kSerialBaud = 115200;
constexpr size_t kMaxPorts = kPortListCapacity;
// The firmware path travels as UTF-16 in the record's 1000 payload bytes.
constexpr size_t kMaxFirmwarePathChars = NotifyRecord::kMaxPayload / 2;

class HubView {
public:
    virtual ~HubView() = default;
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

struct HubOptions {
    bool enableHid = true;     // take the HID device when present
    bool watchDevices = true;  // rebuild the port list when a device arrives or leaves
};

class CorveloHub : public TransferEngine, public NotifyTarget {
public:
    explicit CorveloHub(HubView& view);
    ~CorveloHub() override;

    // The background start of the main window: language, pane 0, port list, transfer
    // worker, HID link, receiver reset. Call on the UI thread.
    void Start(const HubOptions& options = {});
    // Stops the worker (a download stops at its next frame boundary) and the HID link, and
    // joins them; safe to call twice. Call on the UI thread.
    void Stop();

    intptr_t OnNotify(const NotifyRecord& rec) override;

    // Closes an open port, then opens `path` at 115200 8N1; pane 0 and, on failure, the
    // message tell the outcome. 1 opened, 0 failed (m_comm.LastErrorText() says why).
    int OpenSerialPort(const std::string& path);
    void QueueTransfer(uint8_t kind, const std::string& path, uint8_t slot);
    void SyncTime();
    void EnumeratePorts();
    // A device arrived or left: the serial ports are listed again.
    void OnDeviceChange(DeviceChange change);

    WindowHandle m_hMainWnd = 0;
    uint8_t m_displayToggle = 0;
    uint8_t m_portCount = 0;
    std::array<uint8_t, kMaxPorts> m_portNumbers{};
    std::array<std::string, kMaxPorts> m_portNames;
    std::array<std::string, kMaxPorts> m_portPaths;  // what a port is opened by on Linux

protected:
    void report_progress(uint32_t code, uint32_t value) override;

private:
    void StartArrivalWatch();
    void OnOpenPort(const NotifyRecord& rec);
    void OnClosePort();
    void OnQueueFirmware(const NotifyRecord& rec);
    void OnQueuePicture(const NotifyRecord& rec);
    void OnProgress(const NotifyRecord& rec, bool firmware);
    void OnHidConnect(const NotifyRecord& rec);
    void OnHidData(const NotifyRecord& rec);

    HubView& m_view;
    std::thread m_worker;
    std::atomic<bool> m_workerDone{true};
    bool m_hidEnabled = false;
    std::unique_ptr<DeviceArrivalWatcher> m_arrival;
};

}  // namespace orvelo
