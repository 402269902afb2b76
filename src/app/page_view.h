// What the picture page model tells its front end to draw. Each front end (the Qt window, a
// native one) implements it with its own controls and draws exactly what it is told: every
// decision about what a pane says, what may be pressed and when to ask is the model's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "picture/picture_canvas.h"
#include "picture/picture_fit.h"

namespace orvelo {

// The controls whose state the model decides.
enum class PageControl : uint8_t {
    OpenPicture,   // the page's "open file"
    SendPicture,   // the page's "send file"
    Drop,          // a picture dropped on the window
    SendFirmware,  // the firmware dialog's "send"
    Choices,       // the picture choices: fit, its background, "smooth", "fit to screen"
    Format,        // the page's "reset" and the test page's format: both wipe the device
    kCount
};

// The picture choices as the page shows them.
struct PictureChoices {
    FitMode fit = FitMode::Stretch;
    bool smooth = false;
    bool gifFit = false;
    uint32_t background = 0x000000;  // 0x00RRGGBB: the screen around a fitted picture
    // The line about a GIF larger than the screen, shown with its "fit to screen"; empty when
    // the picture is no such GIF, and both are hidden.
    std::string gifLine;
    // The picture can be dragged in the preview to choose the part that shows (crop).
    bool cropDrag = false;

    bool operator==(const PictureChoices&) const = default;
};

class PageView {
public:
    virtual ~PageView() = default;

    // Every call below comes on the UI thread, except RunLater.

    // The status bar: pane 0 the link, 1 why the last download failed, 2 the transfer and the
    // page's own news; the progress bar runs 0 to 100.
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    virtual void SetProgress(int position) = 0;
    // The line under the preview: the whole reason why the last picture was not used, to be
    // read without hovering; empty when there is none.
    virtual void SetNote(const std::string& text) = 0;
    virtual void SetEnabled(PageControl control, bool enabled) = 0;
    // The preview's picture.
    virtual void ShowFrame(const PictureCanvas& frame) = 0;
    // The picture choices' controls, the GIF line and whether the preview may be dragged.
    virtual void ShowChoices(const PictureChoices& choices) = 0;
    // The simulated device's screen beside the page (the window runs against the simulator).
    virtual void ShowDeviceScreen(const PictureCanvas& screen) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A question with Yes and No where No is the default (Enter, Esc and the close box answer
    // No). True for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // The device is present but refused this user: what they can do about it (the system's
    // fix, as `text` under `title`), not blocking.
    virtual void OfferDeviceAccessFix(const std::string& title, const std::string& text) = 0;
    // Runs `fn` on the UI thread soon, after whatever it is doing now. Callable from any thread
    // (the animation thread asks for its frames this way); never waits for the UI thread.
    virtual void RunLater(std::function<void()> fn) = 0;
};

}  // namespace orvelo
