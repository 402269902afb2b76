#include "app/picture_page_model.h"

#include <algorithm>

#include "app/crop_preview.h"
#include "app/device_command_table.h"
#include "app/hid_access.h"
#include "app/picture_choices.h"
#include "app/test_page_requests.h"
#include "app/texts/current_language.h"
#include "app/texts/page_texts.h"
#include "app/texts/picture_words.h"
#include "app/texts/status_texts.h"
#include "platform/trace.h"
#include "sim/device_model.h"

namespace orvelo {

namespace {

// Pane 1 after a download that failed: why, in a few words. `noLink`: no link was up when it
// was asked for, so nothing could leave.
PageText why_text(TransferOutcome outcome, bool noLink) {
    switch (outcome) {
        case TransferOutcome::DeviceFailed:
            return PageText::WhyDeviceFailed;
        case TransferOutcome::Refused:
            return PageText::WhyRefused;
        case TransferOutcome::FileUnusable:
            return PageText::WhyFileUnusable;
        case TransferOutcome::Stopped:
            return PageText::WhyStopped;
        default:
            return noLink ? PageText::NotSentNoDevice : PageText::WhyNoReply;
    }
}

// A GIF the device shows only the top-left corner of.
bool larger_than_screen(const ConversionResult& picture) {
    return picture.kind == PictureKind::kGif &&
           (picture.width > kCanvasWidth || picture.height > kCanvasHeight);
}

// The choices as they shape a picture: the background shows only around a fitted one.
PictureOptions shaping(PictureOptions options) {
    if (options.fit != FitMode::Fit) options.background = PictureOptions{}.background;
    return options;
}

// Whether going from one set of choices to another changes what `picture` becomes: a JPEG
// follows every choice that shapes it, a GIF larger than the screen only while it is fitted,
// and any other GIF is sent as it is.
bool choices_matter(const ConversionResult& picture, const PictureOptions& before,
                    const PictureOptions& after) {
    if (shaping(before) == shaping(after)) return false;
    if (picture.kind == PictureKind::kJpeg) return true;
    return larger_than_screen(picture) && (before.gifFit || after.gifFit);
}

}  // namespace

PicturePageModel::PicturePageModel(PageView& view, Settings* settings)
    : m_view(view),
      m_settings(settings),
      m_options(settings != nullptr ? load_picture_options(*settings) : PictureOptions{}),
      m_picture([this](const PictureCanvas&, uint16_t) { OnAnimationFrame(); }) {}

PicturePageModel::~PicturePageModel() {
    StopWatchingDeviceScreen();
    stop_gif_picture(m_picture);
}

void PicturePageModel::Show() {
    ShowCanvas();
    SetPaneText(kStatusPaneLink, text(Text::PortClosedAtStart));
    SetProgress(0);
    m_view.SetNote(m_note);
    SetBusy(m_busy);
}

const std::string& PicturePageModel::PaneText(int pane) const {
    static const std::string none;
    if (pane < 0 || pane >= kStatusTextPanes) return none;
    return m_panes[static_cast<size_t>(pane)];
}

bool PicturePageModel::Enabled(PageControl) const {
    // Every control the model decides is off for the same reason: a download runs.
    return !m_busy;
}

bool PicturePageModel::OpenPicture(const std::string& path) {
    // The file being sent is "jpg.bin": it must not change under the download.
    if (m_busy) return false;
    // A crop's centre belongs to the picture it was chosen on: a new one starts centred.
    const auto cropAt = m_options.cropAt;
    m_options.cropAt.reset();
    if (!Convert(path)) {
        m_options.cropAt = cropAt;
        return false;
    }
    m_dragSource.reset();
    ShowChoices();
    return true;
}

bool PicturePageModel::Convert(const std::string& path) {
    const ConversionResult result = convert_picture(m_picture, path, kPictureFileName, m_options);
    if (!result.ok) {
        Refuse(result.refusal);
        return false;
    }
    m_path = path;
    m_opened = result;
    Accept();
    return true;
}

void PicturePageModel::ChooseFit(FitMode fit) {
    PictureOptions options = m_options;
    options.fit = fit;
    ChangeOptions(options);
}

void PicturePageModel::ChooseSmooth(bool smooth) {
    PictureOptions options = m_options;
    options.smooth = smooth;
    ChangeOptions(options);
}

void PicturePageModel::ChooseGifFit(bool gifFit) {
    PictureOptions options = m_options;
    options.gifFit = gifFit;
    ChangeOptions(options);
}

void PicturePageModel::ChooseBackground(uint32_t rgb) {
    PictureOptions options = m_options;
    options.background = rgb & 0xFFFFFF;
    ChangeOptions(options);
}

void PicturePageModel::ChangeOptions(const PictureOptions& options) {
    // "jpg.bin" must not change under a download: the choice stays as it was.
    if (m_busy || m_dragging) {
        ShowChoices();
        return;
    }
    const PictureOptions before = m_options;
    m_options = options;
    if (m_settings != nullptr && !(before == options)) save_picture_options(*m_settings, m_options);
    if (before.gifFit != options.gifFit) m_dragSource.reset();
    if (!m_path.empty() && choices_matter(m_opened, before, options)) Convert(m_path);
    ShowChoices();
}

PictureChoices PicturePageModel::Choices() const {
    PictureChoices choices;
    choices.fit = m_options.fit;
    choices.smooth = m_options.smooth;
    choices.gifFit = m_options.gifFit;
    choices.background = m_options.background;
    // What the device shows with the choice as it stands: the GIF fitted, or its corner.
    if (larger_than_screen(m_opened))
        choices.gifLine = (m_options.gifFit ? gif_fitted_words : gif_corner_words)(
            m_opened.width, m_opened.height, current_language());
    const bool placed =
        m_opened.kind == PictureKind::kJpeg || (larger_than_screen(m_opened) && m_options.gifFit);
    choices.cropDrag = !m_path.empty() && placed && m_options.fit == FitMode::Crop && !m_busy;
    return choices;
}

void PicturePageModel::ShowChoices() {
    m_view.ShowChoices(Choices());
}

FitPlacement PicturePageModel::CropPlacement() const {
    return place_picture(m_opened.width, m_opened.height, m_options);
}

void PicturePageModel::DragCrop(double dx, double dy) {
    if (!m_dragging) {
        if (!Choices().cropDrag) return;
        const FitPlacement start = CropPlacement();
        m_dragStart = {start.sx + start.sw / 2, start.sy + start.sh / 2};
        m_dragging = true;
        if (!m_dragSource) {
            // Once a picture: the whole of it, as the preview follows it while it moves.
            PictureOptions whole;
            whole.smooth = true;
            whole.gifFit = m_options.gifFit;
            CheckedPicture checked = check_picture(m_path, whole);
            m_dragSource = std::move(checked.canvas);
        }
    }
    const FitPlacement area = CropPlacement();
    m_options.cropAt = std::array<double, 2>{m_dragStart[0] - dx * area.sw / kCanvasWidth,
                                             m_dragStart[1] - dy * area.sh / kCanvasHeight};
    // Held inside the picture, so that a drag past an edge moves it back at once on return.
    const FitPlacement inside = CropPlacement();
    m_options.cropAt = std::array<double, 2>{inside.sx + inside.sw / 2, inside.sy + inside.sh / 2};
    ShowCropApproximation();
}

void PicturePageModel::ShowCropApproximation() {
    if (!m_dragSource) return;
    m_view.ShowFrame(crop_approximation(*m_dragSource, m_opened.width, m_opened.height,
                                        CropPlacement(), m_options.background));
}

void PicturePageModel::DropCrop() {
    if (!m_dragging) return;
    m_dragging = false;
    Convert(m_path);
}

void PicturePageModel::MoveCrop(int dx, int dy) {
    if (m_dragging || !Choices().cropDrag) return;
    DragCrop(-std::clamp(dx, -1, 1) * kCropArrowStep, -std::clamp(dy, -1, 1) * kCropArrowStep);
    DropCrop();
}

void PicturePageModel::OnDeviceScreen(const PictureCanvas& screen) {
    {
        std::lock_guard lock(m_deviceLock);
        if (!m_deviceScreen) m_deviceScreen = std::make_unique<PictureCanvas>();
        *m_deviceScreen = screen;
    }
    // One delivery at a time: screens that change before it runs are shown as the newest.
    if (m_deviceAsked.exchange(true)) return;
    m_view.RunLater([this] {
        m_deviceAsked = false;
        PictureCanvas newest;
        {
            std::lock_guard lock(m_deviceLock);
            newest = *m_deviceScreen;
        }
        m_view.ShowDeviceScreen(newest);
    });
}

void PicturePageModel::WatchDeviceScreen(sim::DeviceModel& device) {
    if (m_watchedDevice != nullptr) return;
    m_watchedDevice = &device;
    device.SetScreenListener([this](const PictureCanvas& screen) { OnDeviceScreen(screen); });
    // A picture stored before the window came up.
    OnDeviceScreen(device.Screen());
}

void PicturePageModel::StopWatchingDeviceScreen() {
    if (m_watchedDevice != nullptr) m_watchedDevice->SetScreenListener({});
    m_watchedDevice = nullptr;
}

void PicturePageModel::Accept() {
    // A new picture is not on the device yet: nothing of the last download or refusal stays.
    SetPaneText(kStatusPaneTransfer, "");
    SetPaneText(kStatusPaneWhy, "");
    SetProgress(0);
    m_note.clear();
    m_view.SetNote(m_note);
    // A JPEG is in the canvas now; a GIF's frames follow from its thread.
    ShowCanvas();
}

void PicturePageModel::Refuse(const PictureRefusal& why) {
    const std::string reason =
        page_text(PageText::PictureRefused, refusal_words(why, current_language()));
    SetPaneText(kStatusPaneTransfer, reason);
    m_note = reason;
    m_view.SetNote(m_note);
}

void PicturePageModel::ChoosePictureKind(int index) {
    m_kindIndex = index;
}

void PicturePageModel::SendPicture() {
    if (m_busy) return;
    // The slot on the device: 1 the power-on picture, 2 a file of the picture loop; with no
    // choice, 0 as the design's page sends.
    const uint8_t slot = static_cast<uint8_t>(m_kindIndex + 1);
    notify_main_window(m_hMainWnd, CMY_MESSAGE_16, &slot, 1);
}

void PicturePageModel::SyncTime() {
    Request(CMY_MESSAGE_103);
}

void PicturePageModel::PictureOrTime() {
    Request(CMY_MESSAGE_105);
}

void PicturePageModel::Format() {
    if (MayFormat()) Request(CMY_MESSAGE_102);
}

void PicturePageModel::TestPageRequest(size_t index) {
    if (index >= kTestPageRequests.size()) return;
    if (IsTestPageFormat(index) && !MayFormat()) return;
    send_test_page_request(m_hMainWnd, index);
}

bool PicturePageModel::IsTestPageFormat(size_t index) {
    return index < kTestPageRequests.size() && kTestPageRequests[index].code == CMY_MESSAGE_102;
}

bool PicturePageModel::MayFormat() {
    // A format under a download or a firmware update wipes what is being written, and the
    // transfer goes on to report success.
    if (m_busy) return false;
    if (!m_view.AskYesNo(page_text(PageText::FormatQuestion))) return false;
    // The question's message loop serves the window meanwhile: a transfer may have begun.
    return !m_busy;
}

void PicturePageModel::Request(uint32_t code) {
    const uint8_t gLocal_Buffer[2] = {0, 0};
    notify_main_window(m_hMainWnd, code, gLocal_Buffer, sizeof gLocal_Buffer);
}

void PicturePageModel::StopAnimation() {
    stop_gif_picture(m_picture);
}

void PicturePageModel::SetBusy(bool busy) {
    m_busy = busy;
    for (size_t i = 0; i < static_cast<size_t>(PageControl::kCount); ++i) {
        const auto control = static_cast<PageControl>(i);
        m_view.SetEnabled(control, Enabled(control));
    }
    // Whether the preview may be dragged follows the download too.
    ShowChoices();
}

void PicturePageModel::OnAnimationFrame() {
    // One delivery at a time: frames drawn before it runs are shown together, as the newest.
    if (m_frameAsked.exchange(true)) return;
    m_view.RunLater([this] {
        m_frameAsked = false;
        ShowCanvas();
    });
}

void PicturePageModel::ShowCanvas() {
    // While a crop is dragged the preview follows the hand; the animation waits.
    if (m_dragging) return;
    m_view.ShowFrame(m_picture.snapshot());
}

void PicturePageModel::SetPaneText(int pane, const std::string& textUtf8) {
    if (pane < 0 || pane >= kStatusTextPanes) return;
    m_panes[static_cast<size_t>(pane)] = textUtf8;
    m_view.SetPaneText(pane, textUtf8);
    // The reason of the last failure belongs to it alone.
    if (pane == kStatusPaneTransfer && !m_panes[kStatusPaneWhy].empty())
        SetPaneText(kStatusPaneWhy, "");
}

void PicturePageModel::SetProgress(int position) {
    m_progress = std::clamp(position, 0, 100);
    m_view.SetProgress(m_progress);
}

void PicturePageModel::ShowMessage(const std::string& textUtf8) {
    m_view.ShowMessage(textUtf8);
}

void PicturePageModel::OnTransferQueued(uint8_t kind) {
    m_busyKind = kind;
    m_queuedWithoutLink = !m_link.hidConnected && !m_link.serialOpen;
    SetBusy(true);
}

void PicturePageModel::OnTransferEnded(const TransferEnd& end) {
    SetBusy(false);
    if (end.ok()) return;
    // Pane 2 says that it failed, in the device tool's words; pane 1 why.
    SetPaneText(kStatusPaneWhy, page_text(why_text(end.outcome, m_queuedWithoutLink)));
}

void PicturePageModel::OnRequestDropped(uint32_t code, DropReason reason) {
    // The hub drops a firmware request without a link silently; the user pressed "send" and
    // learns why nothing happens, in the words a command without a link gets.
    if (code == CMY_MESSAGE_2 && reason == DropReason::NoLink)
        SetPaneText(kStatusPaneTransfer, page_text(PageText::NotSentNoDevice));
}

void PicturePageModel::OnCommandSent(uint8_t command, bool sent) {
    // The hub reports only the table's commands; a byte that is none of them has no words.
    const OneShotCommand* row = one_shot_for_byte(command);
    if (row == nullptr) return;
    SetPaneText(kStatusPaneTransfer, page_text(sent ? row->sent : PageText::NotSentNoDevice));
}

void PicturePageModel::OnLinkChanged(const LinkState& state) {
    m_link = state;
    if (state.hidConnected || state.serialOpen || m_accessCheckQueued) return;
    // Outside the record's handling: the HID link's thread is waiting for it to finish, and
    // asking the system for the devices takes a while.
    m_accessCheckQueued = true;
    m_view.RunLater([this] { CheckDeviceAccess(); });
}

void PicturePageModel::CheckDeviceAccess() {
    m_accessCheckQueued = false;
    if (m_link.hidConnected || m_link.serialOpen) return;
    const std::optional<HidRefusal> refusal = refused_hid_device();
    if (!refusal) return;
    SetPaneText(kStatusPaneLink, page_text(PageText::DeviceNoPermission));
    if (m_accessFixOffered) return;
    const std::optional<AccessOffer> offer = device_access_offer(*refusal);
    if (!offer) return;
    m_accessFixOffered = true;
    m_view.OfferDeviceAccessFix(offer->title, offer->text);
}

}  // namespace orvelo
