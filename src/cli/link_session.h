// The hub run from a terminal: the main thread plays the UI thread, the hub's status texts
// and progress become terminal output, and the link is the one the options chose.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/corvelo_hub.h"
#include "cli/cli.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"

namespace orvelo::cli {

// What the hub shows, kept for the command and drawn on the terminal; the events are what
// the commands decide by.
class TerminalView : public HubView {
public:
    void SetPaneText(int pane, const std::string& text) override;
    void SetProgress(int position) override;
    void ShowMessage(const std::string& text) override;
    void OnTransferEnded(const TransferEnd& end) override;
    void OnRequestDropped(uint32_t code, DropReason reason) override;
    void OnLinkChanged(const LinkState& state) override;
    void OnCommandSent(uint8_t command, bool sent) override;

    // Set when a transfer's progress records should be drawn: its size for the byte count.
    void BeginTransfer(uint64_t size);
    void EndTransfer();

    std::string linkText;
    std::string transferText;
    std::string message;
    int progress = -1;
    LinkState link;
    std::vector<TransferEnd> transfersEnded;
    std::vector<uint32_t> droppedRequests;
    std::vector<std::pair<uint8_t, bool>> commandsSent;  // command, whether its frame left

private:
    void Draw();

    bool m_drawing = false;
    bool m_tty = false;
    bool m_barShown = false;
    uint64_t m_size = 0;
    int64_t m_startNs = 0;
};

// What lets this user open the device, in one line (on Linux: install the udev rule, or apply
// the one installed); empty where the system has nothing to offer.
std::string device_access_line();

// Why no HID device could be taken: absent, or present but not openable (and the fix).
std::string hid_absence_reason();

class LinkSession {
public:
    LinkSession();
    ~LinkSession();

    // Opens the chosen link; on failure prints why and returns kExitNoLink.
    int Open(const GlobalOptions& options);
    // Hands a record to the hub as a window control would.
    void Notify(uint32_t code, const void* payload, uint16_t length);
    // Serves the UI thread until the next request has ended (a download's end or a dropped
    // request) or `limit` has passed: the end, or empty when it was dropped (`dropped` set)
    // or none came.
    std::optional<TransferEnd> WaitForTransfer(std::chrono::milliseconds limit, bool& dropped);
    // Serves the UI thread until pred() holds or the time is up.
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

    CorveloHub& hub() { return *m_hub; }
    TerminalView& view() { return m_view; }
    // The simulated device of --simulate-device, else null.
    const sim::SimulatedDevice* simulator() const { return m_simulator.get(); }

private:
    int OpenHid(bool simulated);

    UiLoop m_loop;
    TerminalView m_view;
    std::unique_ptr<CorveloHub> m_hub;
    std::unique_ptr<sim::SimulatedDevice> m_simulator;  // plugged in while the session lasts
    size_t m_transfersSeen = 0;
    size_t m_droppedSeen = 0;
};

}  // namespace orvelo::cli
