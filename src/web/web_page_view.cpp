/*
 * Carries what the session shows over to the page's JavaScript. The methods run on the session
 * thread and call the orvelo_view functions, which do their work later on the main thread; strings
 * and pixels therefore go as malloc copies that the receiver frees. Structured state is sent as
 * JSON text built with JsonWriter. Traffic the other way goes through SessionThread: AskYesNo
 * waits there for its answer, RunLater queues there, and SetEnabled reports control changes to it.
 */
#include "web/web_page_view.h"

#include <cstdlib>
#include <cstring>

#include "web/json_text.h"
#include "web/session_thread.h"

extern "C" {
// view_web.js: posted to the main thread, which frees the memory handed over.
void orvelo_view_pane(int32_t pane, char* text);
void orvelo_view_progress(int32_t position);
void orvelo_view_note(char* text);
void orvelo_view_enabled(int32_t control, int32_t on);
// The device argument is 0 for the picture frame and 1 for the device's screen. The buffer holds
// four bytes a pixel, so width times height times 4 in all.
void orvelo_view_frame(int32_t device, int32_t width, int32_t height, uint8_t* rgba);
void orvelo_view_choices(char* json);
void orvelo_view_message(char* text);
// The question number must come back through SessionThread::Answer to end the wait in AskYesNo.
void orvelo_view_ask(int32_t question, char* text);
void orvelo_view_access_fix(char* title, char* text);
void orvelo_view_setting(char* key, char* value);
void orvelo_view_firmware(char* json);
}

namespace orvelo::web {

namespace {

// A copy for the main thread, which frees it.
char* handed(const std::string& text) {
    // The extra byte is for the closing zero, by which the receiver finds the end, as no length is
    // passed.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

uint8_t* rgba_of(const PictureCanvas& canvas) {
    auto* rgba = static_cast<uint8_t*>(std::malloc(canvas.pixels.size() * 4));
    if (rgba == nullptr) return nullptr;
    uint8_t* p = rgba;
    // Takes red, green and blue from bits 16, 8 and 0 and ignores the top byte: 0x00112233 becomes
    // the bytes 0x11, 0x22, 0x33, 0xFF. Alpha is fixed at 255, so the picture is opaque.
    for (uint32_t pixel : canvas.pixels) {
        *p++ = static_cast<uint8_t>(pixel >> 16);
        *p++ = static_cast<uint8_t>(pixel >> 8);
        *p++ = static_cast<uint8_t>(pixel);
        *p++ = 255;
    }
    return rgba;
}

void show_canvas(int32_t device, const PictureCanvas& canvas) {
    // A frame whose buffer could not be allocated is skipped. The size sent is the fixed canvas
    // size, so canvas.pixels must hold exactly kCanvasWidth times kCanvasHeight entries.
    if (uint8_t* rgba = rgba_of(canvas))
        orvelo_view_frame(device, kCanvasWidth, kCanvasHeight, rgba);
}

}  // namespace

void WebPageView::SetPaneText(int pane, const std::string& text) {
    orvelo_view_pane(pane, handed(text));
}

void WebPageView::SetProgress(int position) {
    orvelo_view_progress(position);
}

void WebPageView::SetNote(const std::string& text) {
    orvelo_view_note(handed(text));
}

void WebPageView::SetEnabled(PageControl control, bool enabled) {
    orvelo_view_enabled(static_cast<int32_t>(control), enabled ? 1 : 0);
    // The firmware dialog has its own model, so its send button has to be told separately.
    if (control == PageControl::SendFirmware) m_session.FirmwareSendEnabled(enabled);
    // Every change of the model's busy state shows here, in every control.
    m_session.ControlsChanged();
}

void WebPageView::ShowFrame(const PictureCanvas& frame) {
    show_canvas(0, frame);
}

void WebPageView::ShowChoices(const PictureChoices& choices) {
    JsonWriter out;
    out.BeginObject();
    // The fit mode travels as its enumerator's number, so the page's script must use the same
    // numbering as FitMode.
    out.Key("fit").Number(static_cast<int>(choices.fit));
    out.Key("smooth").Bool(choices.smooth);
    out.Key("gifFit").Bool(choices.gifFit);
    out.Key("background").Number(choices.background);
    out.Key("gifLine").String(choices.gifLine);
    out.Key("cropDrag").Bool(choices.cropDrag);
    out.EndObject();
    orvelo_view_choices(handed(out.Text()));
}

void WebPageView::ShowDeviceScreen(const PictureCanvas& screen) {
    show_canvas(1, screen);
}

void WebPageView::ShowMessage(const std::string& text) {
    orvelo_view_message(handed(text));
}

bool WebPageView::AskYesNo(const std::string& question) {
    // The number is drawn before the question is shown, so an answer that arrives before
    // WaitForAnswer begins is stored under it and still found. Call this on the session thread
    // only; it blocks there, and gives false when the page closes first.
    const int32_t id = m_session.NewQuestion();
    orvelo_view_ask(id, handed(question));
    return m_session.WaitForAnswer(id);
}

void WebPageView::OfferDeviceAccessFix(const std::string& title, const std::string& text) {
    orvelo_view_access_fix(handed(title), handed(text));
}

void WebPageView::RunLater(std::function<void()> fn) {
    m_session.Post(std::move(fn));
}

void WebPageView::StoreSetting(const std::string& name, const std::string& value) {
    orvelo_view_setting(handed(name), handed(value));
}

// Sends the dialog's whole state each time rather than the change, so the page needs no earlier
// message to draw it.
void WebPageView::ShowFirmwareDialog(const FirmwareDialogModel& model) {
    const FirmwareDialogTexts texts = model.Texts();
    JsonWriter out;
    out.BeginObject();
    out.Key("title").String(texts.title);
    out.Key("portGroup").String(texts.portGroup);
    out.Key("openFirmware").String(texts.openFirmware);
    out.Key("sendFirmware").String(texts.sendFirmware);
    out.Key("file").String(model.ChosenFileName());
    out.Key("note").String(model.Note());
    out.Key("ports").BeginArray();
    for (const std::string& name : model.PortNames()) out.String(name);
    out.EndArray();
    out.Key("enabled").BeginObject();
    static constexpr std::pair<const char*, FirmwareControl> kControls[] = {
        {"PortList", FirmwareControl::PortList},
        {"OpenPort", FirmwareControl::OpenPort},
        {"ClosePort", FirmwareControl::ClosePort},
        {"OpenFirmware", FirmwareControl::OpenFirmware},
        {"SendFirmware", FirmwareControl::SendFirmware},
    };
    // Gives one boolean per control under its name, such as "OpenPort":true. The page looks these
    // names up, so they must match its script.
    for (const auto& [name, control] : kControls) out.Key(name).Bool(model.IsEnabled(control));
    out.EndObject();
    out.EndObject();
    orvelo_view_firmware(handed(out.Text()));
}

}  // namespace orvelo::web
