/*
 * Runs the window session on a thread of its own and feeds it work from other threads. Post queues
 * a function under m_mutex and wakes the loop; Run sleeps in that loop until Pending holds, then
 * RunPosted takes the functions out in order. The mutex guards the queue, the answers, the closing
 * flag and changes to m_loop, while the session, firmware and view pointers belong to the session
 * thread. Once m_closing is set it stays set: queued work is dropped, a waiting question ends as
 * No, and Run takes everything down.
 */
#include "web/session_thread.h"

#include <chrono>

#include "app/firmware_dialog_model.h"
#include "app/window_session.h"
#include "platform/hid/hid_backend.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "web/web_page_view.h"
#include "web/web_settings.h"

namespace orvelo::web {

namespace {
// The session thread sleeps this long at most between looks at its presses; any press or
// record wakes it at once.
constexpr auto kIdleWait = std::chrono::seconds(10);
}  // namespace

SessionThread::~SessionThread() {
    // Close must come before the join, since Run leaves its loop only once m_closing is set.
    Close();
    if (m_thread.joinable()) m_thread.join();
}

void SessionThread::Start(SessionStart start) {
    std::lock_guard lock(m_mutex);
    // The thread stays joinable until the destructor joins it, so a second Start does nothing, and
    // neither does one after Close.
    if (m_thread.joinable() || m_closing) return;
    m_thread = std::thread([this, start = std::move(start)]() mutable { Run(std::move(start)); });
}

void SessionThread::Post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    if (m_closing) return;
    m_posted.push_back(std::move(fn));
    // Waking under the mutex keeps the loop alive for the call, because Run clears m_loop under
    // the same mutex before its loop is destroyed. Before Run starts, m_loop is null and the
    // function simply waits in the queue.
    if (m_loop != nullptr) m_loop->Wake();
}

void SessionThread::PostToSession(std::function<void(WindowSession&, FirmwareDialogModel&)> fn) {
    Post([this, fn = std::move(fn)] {
        // Checked when the work runs, not when it is posted, as the session may end in between.
        if (m_session != nullptr && !m_session->IsShutDown()) fn(*m_session, *m_firmware);
    });
}

void SessionThread::Answer(int32_t id, bool yes) {
    std::lock_guard lock(m_mutex);
    m_answers[id] = yes;
    if (m_loop != nullptr) m_loop->Wake();
}

void SessionThread::Close() {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    if (m_loop != nullptr) m_loop->Wake();
}

int32_t SessionThread::NewQuestion() {
    std::lock_guard lock(m_mutex);
    return m_nextQuestion++;
}

bool SessionThread::WaitForAnswer(int32_t id) {
    // The notification road is served meanwhile, as a window's modal box serves its messages;
    // presses wait for the answer, as the page's modal dialog holds them back.
    auto answered = [&] {
        std::lock_guard lock(m_mutex);
        return m_closing || m_answers.count(id) != 0;
    };
    while (!answered()) m_loop->RunUntil(answered, kIdleWait);
    std::lock_guard lock(m_mutex);
    auto found = m_answers.find(id);
    const bool yes = found != m_answers.end() && found->second;
    if (found != m_answers.end()) m_answers.erase(found);
    return yes && !m_closing;
}

void SessionThread::FirmwareSendEnabled(bool enabled) {
    // m_firmwareSend starts empty, and an empty optional equals neither true nor false, so the
    // first call with a dialog model present goes through.
    if (m_firmware == nullptr || m_firmwareSend == enabled) return;
    m_firmwareSend = enabled;
    m_firmware->SetSendEnabled(enabled);
    ShowFirmwareDialog();
}

void SessionThread::ShowFirmwareDialog() {
    if (m_firmware != nullptr && m_view != nullptr) m_view->ShowFirmwareDialog(*m_firmware);
}

void SessionThread::ControlsChanged() {
    m_closingAsks = m_session != nullptr && m_session->ClosingAsks();
}

bool SessionThread::Pending() {
    std::lock_guard lock(m_mutex);
    return m_closing || !m_posted.empty();
}

void SessionThread::RunPosted() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_closing || m_posted.empty()) return;
            fn = std::move(m_posted.front());
            m_posted.pop_front();
        }
        // Called with the mutex released, because the function may itself call Post or wait for an
        // answer, and std::mutex cannot be locked twice by one thread.
        fn();
    }
}

void SessionThread::Run(SessionStart start) {
    UiLoop loop;
    {
        std::lock_guard lock(m_mutex);
        m_loop = &loop;
    }
    const bool simulate = start.options.simulateDevice;
    std::unique_ptr<sim::SimulatedDevice> simulator;
    if (simulate) {
        // The virtual backend and the device are set up before the session exists, so it finds
        // them when it starts.
        use_virtual_hid_backend();
        // At the pace of the real device's USB link, so that a download shows its progress.
        simulator = sim::attach_simulated_device(sim::SimOptions{.usbTiming = true});
    }
    WebPageView view(*this);
    m_view = &view;
    {
        WindowSession session(view, start.options,
                              std::make_unique<WebSettings>(std::move(start.settings), view));
        FirmwareDialogModel firmware;
        firmware.SetMainWindow(session.MainWindow());
        m_session = &session;
        m_firmware = &firmware;
        session.model().Show();
        if (simulator) session.WatchDeviceScreen(*simulator);
        session.Start(HubOptions{.enableHid = true, .watchDevices = !simulate});
        for (;;) {
            loop.RunUntil([this] { return Pending(); }, kIdleWait);
            {
                std::lock_guard lock(m_mutex);
                if (m_closing) break;
            }
            RunPosted();
        }
        session.CloseWithoutAsking();
        m_closingAsks = false;
        session.ShutDown();
        // Cleared while both objects still exist, so later calls on this thread meet null rather
        // than a destroyed object.
        m_session = nullptr;
        m_firmware = nullptr;
    }
    m_view = nullptr;
    simulator.reset();
    {
        std::lock_guard lock(m_mutex);
        m_loop = nullptr;
    }
    loop.Shutdown();
}

SessionThread& page_session() {
    // Never deleted, so no destructor runs at exit to block on joining the thread.
    static SessionThread* session = new SessionThread;  // lives as long as the page
    return *session;
}

}  // namespace orvelo::web
