#include "app/window_session.h"

#include <algorithm>

#include "app/texts/page_texts.h"
#include "app/texts/pane_texts.h"
#include "platform/process_flags.h"

namespace orvelo {

WindowSession::WindowSession(PageView& view, const WindowOptions& options,
                             std::unique_ptr<Settings> settings)
    : m_view(view),
      m_options(options),
      m_settings(std::move(settings)),
      m_model(view, m_settings.get()) {
    // The texts follow the flag at the moment they are set: set before the window's first.
    g_isChinese = options.chinese ? 1 : 0;
    m_hub = std::make_unique<CorveloHub>(m_model);
    m_model.m_hMainWnd = m_hub->MainWindow();
}

WindowSession::~WindowSession() {
    CloseWithoutAsking();
    ShutDown();
}

void WindowSession::Start(const HubOptions& hubOptions) {
    if (m_started || m_shutDown) return;
    m_started = true;
    m_hub->Start(hubOptions);
    if (m_options.serialPort.empty()) return;
    m_view.RunLater([this] {
        if (!m_shutDown) m_hub->OpenSerialPort(m_options.serialPort);
    });
}

bool WindowSession::ClosingAsks() const {
    // Stopping a firmware update can leave the device without a working program; a picture
    // download is simply stopped.
    return !m_shutDown && !m_closeWithoutAsking && m_model.FirmwareRunning();
}

bool WindowSession::MayClose() {
    if (!ClosingAsks()) return true;
    return m_view.AskYesNo(page_text(PageText::FirmwareStopQuestion));
}

void WindowSession::ShutDown(const std::function<void()>& hide) {
    if (m_shutDown) return;
    m_shutDown = true;
    g_exitRequested = 1;
    if (hide) hide();
    // The device's threads report to the model no more once this returns.
    m_model.StopWatchingDeviceScreen();
    m_model.StopAnimation();
    // Stops the worker and the HID link and joins them, serving their last records meanwhile.
    if (m_started) m_hub->Stop();
}

void WindowSession::WatchDeviceScreen(sim::DeviceModel& device) {
    if (!m_shutDown) m_model.WatchDeviceScreen(device);
}

std::vector<std::string> WindowSession::PortNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < m_hub->PortCount(); ++i) names.push_back(m_hub->PortName(i));
    return names;
}

int widest_pane_text(const std::function<int(const std::string&)>& measure) {
    int widest = 0;
    for (const std::string& text : pane_texts()) widest = std::max(widest, measure(text));
    return widest;
}

}  // namespace orvelo
