// The picture page without any window: what it shows (the preview, the status panes, the
// progress bar, the line under the preview), what may be pressed, and the rules that decide
// both. It stands between the hub and the front end: the hub reports to it as its HubView, the
// front end forwards every press to it and draws what it is told through PageView. The Qt
// window and a native one draw the same model.
//
// Its rules:
// - a picture that is taken clears panes 1 and 2, the progress bar and the line under the
//   preview; a refused one changes nothing but says why, whole, in pane 2 and under the preview;
// - a one-shot command that left says so in pane 2 ("sent: sync time"), one that could not
//   leave says "not sent: no device", and so does a download asked for with no link up;
// - while a download runs, opening a picture (by the dialog or a drop), "send file" and the
//   firmware dialog's "send" are off; they come back when it ends, however it ends;
// - the format command, from the page's "reset" or the test page's own button, is asked
//   first, No the default, and is off while a download or a firmware update runs: it would
//   wipe what is being written while the transfer still reports success;
// - the device present but not to be opened is named in pane 0 when no link is up;
// - the picture choices (fit, its background, smooth, a GIF fitted to the screen) come from
//   the settings at start and go back to them when changed; a change converts the open
//   picture again when it changes what the picture becomes (the background shows only around
//   a fitted one), so the preview always shows what the device will show and "jpg.bin" holds
//   exactly that. They are off while a download runs, like opening a picture;
// - a GIF larger than the screen brings up a line saying what the device shows of it, with
//   "fit to screen"; in crop mode the picture can be dragged in the preview: the preview follows
//   a cheap approximation while it moves, and the real conversion runs on release; the arrow
//   keys move it a step at a time;
// - the simulated device's screen, when there is one, is shown as it changes, the newest only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/corvelo_hub.h"
#include "app/page_view.h"
#include "app/settings.h"
#include "picture/picture_conversion.h"
#include "platform/notify.h"

namespace orvelo {

namespace sim {
class DeviceModel;
}

// Canvas pixels an arrow key moves the crop by.
constexpr double kCropArrowStep = 8;

class PicturePageModel : public HubView {
public:
    // The choices are read from `settings` and written back to it as they change; with none,
    // they start as the defaults and are not kept.
    explicit PicturePageModel(PageView& view, Settings* settings = nullptr);
    ~PicturePageModel() override;  // ends the animation before anything else goes
    PicturePageModel(const PicturePageModel&) = delete;
    PicturePageModel& operator=(const PicturePageModel&) = delete;

    // Draws the whole start state: the white preview, pane 0's start text, every control on.
    void Show();

    // The presses, on the UI thread. Every request goes to m_hMainWnd as a record.

    // A picture chosen in the file dialog or dropped: converted to "jpg.bin" and shown, or
    // refused with the reason. Not while a download runs. True when it was taken.
    bool OpenPicture(const std::string& path);
    // The combo box: 0 the power-on picture, 1 a file of the picture loop, -1 none chosen.
    void ChoosePictureKind(int index);
    int PictureKindIndex() const { return m_kindIndex; }
    // "send file": asks for "jpg.bin" as the chosen picture. Not while a download runs.
    void SendPicture();
    void SyncTime();
    void PictureOrTime();
    // Asks first; the command goes only on Yes. Nothing, not even the question, while a
    // download or a firmware update runs.
    void Format();
    // The test page's button `index` (app/test_page_requests.h): its format goes through
    // Format's rule, every other request at once. An index outside the table sends nothing.
    void TestPageRequest(size_t index);
    // Whether the test page's button `index` is a format, off with PageControl::Format.
    static bool IsTestPageFormat(size_t index);
    // Ends a playing animation and waits for its thread (the window's shutdown).
    void StopAnimation();

    // The picture choices. Each is stored and converts the open picture again; while a
    // download runs they change nothing (the view is told the choices as they stay).
    void ChooseFit(FitMode fit);
    void ChooseSmooth(bool smooth);
    void ChooseGifFit(bool gifFit);
    // 0x00RRGGBB around a fitted picture; converts again only in fit mode, where it shows.
    void ChooseBackground(uint32_t rgb);
    const PictureOptions& Options() const { return m_options; }
    // The choices as the view shows them.
    PictureChoices Choices() const;
    // Crop: the picture dragged in the preview by (dx, dy) canvas pixels since the press; the
    // part that shows follows at once, from an approximation. DropCrop on release converts it.
    // Nothing happens unless Choices().cropDrag.
    void DragCrop(double dx, double dy);
    void DropCrop();
    // An arrow key in crop mode: (dx, dy) its direction, each -1, 0 or 1. More of the picture
    // on that side shows (the picture moves kCropArrowStep canvas pixels the other way), and
    // it is converted at once. Nothing happens unless Choices().cropDrag and no drag runs.
    void MoveCrop(int dx, int dy);
    bool CropDragging() const { return m_dragging; }

    // The simulated device's screen has changed: callable from any thread (the simulator's);
    // the view is given the newest on the UI thread.
    void OnDeviceScreen(const PictureCanvas& screen);
    // Shows the simulated device's screen from now on, starting with what it shows already;
    // one device at a time. StopWatchingDeviceScreen: once it returns, the device's threads
    // report to the model no more (the destructor does it too).
    void WatchDeviceScreen(sim::DeviceModel& device);
    void StopWatchingDeviceScreen();

    // What the view shows now.
    const std::string& PaneText(int pane) const;
    int Progress() const { return m_progress; }
    const std::string& Note() const { return m_note; }
    bool Busy() const { return m_busy; }
    // Firmware is being written: closing now is asked first (the window session's rule).
    bool FirmwareRunning() const { return m_busy && m_busyKind == kTransferFirmware; }
    bool Enabled(PageControl control) const;
    LinkState Link() const { return m_link; }
    bool AnimationRunning() const { return m_picture.m_pGifThread.joinable(); }
    // The canvas as the conversion and the animation write it.
    PictureCanvas CanvasSnapshot() const { return m_picture.snapshot(); }

    // The main window that receives the page's records (the hub's MainWindow()).
    WindowHandle m_hMainWnd = 0;

    // HubView: the hub's reports, on the UI thread.
    void SetPaneText(int pane, const std::string& text) override;
    void SetProgress(int position) override;
    void ShowMessage(const std::string& text) override;
    void OnTransferQueued(uint8_t kind) override;
    void OnTransferEnded(const TransferEnd& end) override;
    void OnRequestDropped(uint32_t code, DropReason reason) override;
    void OnLinkChanged(const LinkState& state) override;
    void OnCommandSent(uint8_t command, bool sent) override;

private:
    void Request(uint32_t code);
    // The rule of every format: not while a transfer runs, and only on Yes to the question.
    bool MayFormat();
    void SetBusy(bool busy);
    void Refuse(const PictureRefusal& why);
    void Accept();
    void OnAnimationFrame();  // animation thread
    void ShowCanvas();
    void CheckDeviceAccess();
    void ChangeOptions(const PictureOptions& options);
    void ShowChoices();
    // Converts `path` with the current choices; shows the result or the refusal.
    bool Convert(const std::string& path);
    // The crop's area in the open picture under the current choices.
    FitPlacement CropPlacement() const;
    void ShowCropApproximation();

    PageView& m_view;
    Settings* m_settings;
    PictureOptions m_options;
    // The picture that was last taken: converted again when a choice changes.
    std::string m_path;
    ConversionResult m_opened;
    // Crop dragging: the centre at the press, and the whole picture stretched to the canvas,
    // made once a picture, which the preview follows while the picture moves.
    bool m_dragging = false;
    std::array<double, 2> m_dragStart{};
    std::unique_ptr<PictureCanvas> m_dragSource;
    // The simulated device's newest screen, handed from its thread.
    sim::DeviceModel* m_watchedDevice = nullptr;
    std::mutex m_deviceLock;
    std::unique_ptr<PictureCanvas> m_deviceScreen;
    std::atomic<bool> m_deviceAsked{false};
    std::array<std::string, kStatusTextPanes> m_panes;
    int m_progress = 0;
    std::string m_note;
    int m_kindIndex = 1;
    bool m_busy = false;
    uint8_t m_busyKind = 0;
    bool m_queuedWithoutLink = false;
    LinkState m_link;
    bool m_accessCheckQueued = false;
    bool m_accessFixOffered = false;
    // Set by the animation thread when it has drawn a frame and a delivery is on its way; the
    // UI thread then shows the canvas as it is, so a frame of an animation that has ended can
    // never cover the picture that replaced it.
    std::atomic<bool> m_frameAsked{false};
    PictureState m_picture;  // last: its animation thread uses the members above
};

}  // namespace orvelo
