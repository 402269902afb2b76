// One run of the main window without the window: the settings, the page model and the hub, and
// the rules of the window's life that every front end shares. A front end (the Qt window, the
// native one, the page) creates the session with itself as the PageView, draws what the model
// tells it and forwards the presses; the session decides
// - the language: chosen for the whole run when the session is made, before the window builds
//   a single text, and never changed by the hub's start;
// - the order of the start: the hub first (pane 0, port list, worker, HID link), then the port
//   of --serial, later, once the window is up, so that a failure's message box has a window to
//   sit on; what pane 0 says whichever link reports first is the hub's rule;
// - the one way of closing: asked first during a firmware update (No the default) unless the
//   close must not ask, then everything stopped and joined, once;
// - the port list the firmware dialog offers, and how wide a status pane must be.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/corvelo_hub.h"
#include "app/page_view.h"
#include "app/picture_page_model.h"
#include "app/settings.h"
#include "app/window_options.h"

namespace orvelo {

namespace sim {
class DeviceModel;
}

class WindowSession {
public:
    // Sets the run's language at once. `view` draws the page; the picture choices are kept in
    // `settings` (none: the defaults, not kept). Neither the hub nor a thread starts yet.
    WindowSession(PageView& view, const WindowOptions& options, std::unique_ptr<Settings> settings);
    ~WindowSession();  // shuts down, without asking
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // The background start, once, on the UI thread: the hub, then --serial's port through the
    // view's RunLater. Nothing after ShutDown.
    void Start(const HubOptions& hubOptions = {});
    bool IsStarted() const { return m_started; }

    // The window is asked to close. Unless CloseWithoutAsking was called, the user is asked
    // first while firmware is being written; false keeps the window open. True once shut down.
    bool MayClose();
    // Whether MayClose would ask now. A front end that cannot ask its own question while it
    // goes (the page: the browser allows none while unloading) has the system ask instead.
    bool ClosingAsks() const;
    // Every later MayClose says yes without asking: Ctrl+C, SIGTERM, the end of the session.
    void CloseWithoutAsking() { m_closeWithoutAsking = true; }
    // Every way of closing ends here: the exit flag, the device's screen, the animation, the
    // arrival watch, the worker and the HID link stopped and joined. `hide` runs first, once
    // the session counts as shut down, so the window goes before the threads are waited for.
    // Safe to call twice; the second call does nothing.
    void ShutDown(const std::function<void()>& hide = {});
    bool IsShutDown() const { return m_shutDown; }

    // Shows `device`'s screen beside the page as it changes (the simulated device), until the
    // shutdown. Call once, on the UI thread.
    void WatchDeviceScreen(sim::DeviceModel& device);

    // The names the firmware dialog lists, in the hub's order (the order of the records' port
    // indexes).
    std::vector<std::string> PortNames() const;

    const WindowOptions& Options() const { return m_options; }
    // Where the pages and dialogs send their records.
    WindowHandle MainWindow() const { return m_hub->MainWindow(); }
    CorveloHub& hub() { return *m_hub; }
    PicturePageModel& model() { return m_model; }

private:
    PageView& m_view;
    WindowOptions m_options;
    bool m_started = false;
    bool m_shutDown = false;
    bool m_closeWithoutAsking = false;
    // Before the model, which reads the choices at once.
    std::unique_ptr<Settings> m_settings;
    // The model before the hub: the hub reports to it from its first record to its last.
    PicturePageModel m_model;
    std::unique_ptr<CorveloHub> m_hub;
};

// The widest text a status pane shows in normal use, in the run's language, as `measure`
// measures it: the panes are made that wide, so that none of their texts is clipped. Every
// status text and page text is placed once, at build time, as shown in a pane or not (see
// texts/pane_texts.h), so a new text cannot be left out.
int widest_pane_text(const std::function<int(const std::string&)>& measure);

}  // namespace orvelo
