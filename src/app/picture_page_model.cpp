#include "app/picture_page_model.h"

#include <algorithm>

#include "app/hid_access.h"
#include "app/texts/current_language.h"
#include "app/texts/page_texts.h"
#include "app/texts/picture_words.h"
#include "app/texts/status_texts.h"
#include "platform/trace.h"
#include "transfer/device_commands.h"

namespace orvelo {

namespace {

// What pane 2 says when a one-shot command left: the button's own words.
PageText sent_text(uint8_t command) {
    switch (command) {
        case CMD_SET_TIME:
            return PageText::SentSyncTime;
        case CMD_DISPLAY_TOGGLE:
            return PageText::SentPictureOrTime;
        case CMD_FORMAT:
            return PageText::SentFormat;
        case CMD_ICON_MASK:
            return PageText::SentIcons;
        default:
            return PageText::SentBattery;
    }
}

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

}  // namespace

PicturePageModel::PicturePageModel(PageView& view)
    : m_view(view), m_picture([this](const PictureCanvas&, uint16_t) { OnAnimationFrame(); }) {}

PicturePageModel::~PicturePageModel() {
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
    const ConversionResult result = convert_picture(m_picture, path, kPictureFileName);
    if (!result.ok) {
        Refuse(result.refusal);
        return false;
    }
    Accept();
    return true;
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
    if (!m_view.AskYesNo(page_text(PageText::FormatQuestion))) return;
    Request(CMY_MESSAGE_102);
}

void PicturePageModel::Request(uint32_t code) {
    const uint8_t gLocal_Buffer[2] = {0, 0};
    notify_main_window(m_hMainWnd, code, gLocal_Buffer, sizeof gLocal_Buffer);
}

bool PicturePageModel::MayClose() {
    if (!m_busy || m_busyKind != kTransferFirmware) return true;
    return m_view.AskYesNo(page_text(PageText::FirmwareStopQuestion));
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
    SetPaneText(kStatusPaneTransfer,
                page_text(sent ? sent_text(command) : PageText::NotSentNoDevice));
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
    if (!refusal->permission || m_accessFixOffered) return;
    m_accessFixOffered = true;
    m_view.OfferDeviceAccessFix(refusal->path, refusal->message);
}

}  // namespace orvelo
