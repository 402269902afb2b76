// The entries of the page's JavaScript into the core (core_api.js calls them on the browser's
// main thread). Each press is handed to the session thread and returns at once; pages() is pure
// data, made on the spot.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/firmware_dialog_model.h"
#include "app/window_session.h"
#include "platform/web/browser_devices.h"
#include "web/page_descriptions.h"
#include "web/session_thread.h"

namespace orvelo::web {

namespace {

// Created on first use and never deleted, so no destructor runs for it at exit. The setting calls
// and the start call share this one record.
SessionStart& pending_start() {
    static SessionStart* start = new SessionStart;
    return *start;
}

using SessionWork = std::function<void(WindowSession&, FirmwareDialogModel&)>;

// The work runs later on another thread, so it must own what it captures. That is why the entries
// below turn a const char* into a std::string before posting: the caller's memory may be gone by
// then.
void to_session(SessionWork work) {
    page_session().PostToSession(std::move(work));
}

// For work that needs only the page model; the model is looked up when the work runs, not when it
// is posted.
void to_model(std::function<void(PicturePageModel&)> work) {
    to_session(
        [work = std::move(work)](WindowSession& s, FirmwareDialogModel&) { work(s.model()); });
}

// Called last by the firmware entries, once the model has been changed, so that the dialog is
// shown with the new state.
void show_firmware(WindowSession&, FirmwareDialogModel&) {
    page_session().ShowFirmwareDialog();
}

// The newest granted port, opened as the dialog's "open port" would open it.
void open_newest_port(void*) {
    // The ports are enumerated first, so that the names and the count include the port just
    // granted. The newest is taken to be the last: with three ports, index 2 is opened. The count
    // check keeps an empty list from giving index -1.
    to_session([](WindowSession& session, FirmwareDialogModel& firmware) {
        CorveloHub& hub = session.hub();
        hub.EnumeratePorts();
        firmware.SetPortNames(session.PortNames());
        if (hub.PortCount() > 0) hub.OpenSerialPort(hub.PortPath(hub.PortCount() - 1));
    });
}

}  // namespace

}  // namespace orvelo::web

using namespace orvelo;
using namespace orvelo::web;

extern "C" {

// The description of the pages as JSON, in memory the caller frees.
EMSCRIPTEN_KEEPALIVE char* orvelo_core_pages(int32_t chinese) {
    const std::string json = pages_json(chinese ? Language::kChinese : Language::kEnglish);
    // Allocated with malloc so that the page can release it with free; the extra byte holds the
    // terminating zero. The result is null when there is no memory.
    char* copy = static_cast<char*>(std::malloc(json.size() + 1));
    if (copy != nullptr) std::memcpy(copy, json.c_str(), json.size() + 1);
    return copy;
}

// Only collects the value. Settings must be given before orvelo_core_start, which moves the whole
// record into the session.
EMSCRIPTEN_KEEPALIVE void orvelo_core_setting(const char* name, const char* value) {
    pending_start().settings[name] = value;
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_start(int32_t chinese, int32_t simulate) {
    SessionStart& start = pending_start();
    start.options.chinese = chinese != 0;
    start.options.simulateDevice = simulate != 0;
    // Real HID devices are looked up only when no simulated one was asked for.
    if (!simulate) refresh_hid_devices();
    page_session().Start(std::move(start));
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_open_picture(const char* path, int32_t dropped) {
    to_model([path = std::string(path), dropped](PicturePageModel& model) {
        // Checked when the work runs, so it goes by the state the page has then and not at the
        // moment of the drop. A picture opened in another way skips this check.
        if (dropped && !model.Enabled(PageControl::Drop)) return;
        model.OpenPicture(path);
    });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_choose_picture_kind(int32_t index) {
    to_model([index](PicturePageModel& m) { m.ChoosePictureKind(index); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_send_picture() {
    to_model([](PicturePageModel& m) { m.SendPicture(); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_sync_time() {
    to_model([](PicturePageModel& m) { m.SyncTime(); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_picture_or_time() {
    to_model([](PicturePageModel& m) { m.PictureOrTime(); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_format() {
    to_model([](PicturePageModel& m) { m.Format(); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_test_page_request(int32_t index) {
    // A negative index would become a huge number in the cast to size_t.
    if (index < 0) return;
    to_model([index](PicturePageModel& m) { m.TestPageRequest(static_cast<size_t>(index)); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_choose_fit(int32_t index) {
    // Checked before posting, because the work indexes kFitModes directly.
    if (index < 0 || index >= static_cast<int32_t>(kFitModes.size())) return;
    to_model([index](PicturePageModel& m) { m.ChooseFit(kFitModes[static_cast<size_t>(index)]); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_choose_smooth(int32_t on) {
    to_model([on](PicturePageModel& m) { m.ChooseSmooth(on != 0); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_choose_gif_fit(int32_t on) {
    to_model([on](PicturePageModel& m) { m.ChooseGifFit(on != 0); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_choose_background(int32_t rgb) {
    // JavaScript may pass a colour with its top bit set, which arrives negative. The unsigned cast
    // and the mask keep the low 24 bits: -1 becomes 0xFFFFFF.
    to_model(
        [rgb](PicturePageModel& m) { m.ChooseBackground(static_cast<uint32_t>(rgb) & 0xFFFFFF); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_drag_crop(double dx, double dy) {
    to_model([dx, dy](PicturePageModel& m) { m.DragCrop(dx, dy); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_drop_crop() {
    to_model([](PicturePageModel& m) { m.DropCrop(); });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_move_crop(int32_t dx, int32_t dy) {
    to_model([dx, dy](PicturePageModel& m) { m.MoveCrop(dx, dy); });
}

// Goes straight to the page session instead of being posted as work; question tells it which
// question is answered.
EMSCRIPTEN_KEEPALIVE void orvelo_core_answer(int32_t question, int32_t yes) {
    page_session().Answer(question, yes != 0);
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_firmware_dialog() {
    to_session([](WindowSession& session, FirmwareDialogModel& firmware) {
        // Port names and the send button's state are copied into the dialog's model before it
        // opens, so that it first appears up to date.
        firmware.SetPortNames(session.PortNames());
        firmware.SetSendEnabled(session.model().Enabled(PageControl::SendFirmware));
        firmware.Open();
        show_firmware(session, firmware);
    });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_firmware_open(const char* path) {
    to_session([path = std::string(path)](WindowSession& session, FirmwareDialogModel& firmware) {
        firmware.Choose(path);
        show_firmware(session, firmware);
    });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_firmware_send() {
    to_session([](WindowSession& session, FirmwareDialogModel& firmware) {
        firmware.Send();
        show_firmware(session, firmware);
    });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_serial_open(int32_t index) {
    to_session([index](WindowSession& session, FirmwareDialogModel& firmware) {
        firmware.OpenPort(index);
        show_firmware(session, firmware);
    });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_serial_close() {
    to_session([](WindowSession& session, FirmwareDialogModel& firmware) {
        firmware.ClosePort();
        show_firmware(session, firmware);
    });
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_hid_connect() {
    refresh_hid_devices();
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_serial_connect() {
    // Opening has to wait until the refresh calls back, so it is passed as a callback. The null is
    // its unused context argument.
    refresh_serial_ports(open_newest_port, nullptr);
}

// Asked directly rather than posted, because the page needs the answer as a return value.
EMSCRIPTEN_KEEPALIVE int32_t orvelo_core_closing_asks() {
    return page_session().ClosingAsks() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void orvelo_core_close() {
    page_session().Close();
}

}  // extern "C"
