#include "app/texts/pane_texts.h"

#include <cstddef>

#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"

namespace orvelo {

namespace {

enum class Place : unsigned char {
    Pane,             // a pane shows it as it stands
    PaneWithPercent,  // a pane shows it with a percentage
    PaneWithWords,    // a pane shows it with words of any length (not measured)
    Elsewhere,        // a caption, a question, a message box, a name for assistive technology
};

template <typename Id>
struct Placed {
    Id id;
    Place place;
};

// One row per text, in the order of its enum: a text added to the enum and not here, or here in
// another order, stops the build.
template <typename Id, size_t N>
consteval bool one_row_per_text(const Placed<Id> (&rows)[N]) {
    if (N != static_cast<size_t>(Id::kCount)) return false;
    for (size_t i = 0; i < N; ++i)
        if (rows[i].id != static_cast<Id>(i)) return false;
    return true;
}

constexpr Placed<Text> kStatusPlaces[] = {
    {Text::PortClosedAtStart, Place::Pane},
    {Text::PortOpen, Place::Pane},
    {Text::PortError, Place::Pane},
    {Text::PortErrorBecause, Place::Elsewhere},
    {Text::PortClosed, Place::Pane},
    {Text::DeviceConnected, Place::Pane},
    {Text::DeviceDisconnected, Place::Pane},
    {Text::FirmwareStarted, Place::Pane},
    {Text::FirmwareRunning, Place::PaneWithPercent},
    {Text::FirmwareOk, Place::Pane},
    {Text::FirmwareFail, Place::Pane},
    {Text::PictureStarted, Place::Pane},
    {Text::PictureRunning, Place::PaneWithPercent},
    {Text::PictureOk, Place::Pane},
    {Text::PictureFail, Place::Pane},
    {Text::MenuUpdate, Place::Elsewhere},
    {Text::TabPicture, Place::Elsewhere},
};
static_assert(one_row_per_text(kStatusPlaces),
              "every status text needs its place in kStatusPlaces, in the enum's order");

constexpr Placed<PageText> kPagePlaces[] = {
    {PageText::PowerOnPicture, Place::Elsewhere},
    {PageText::PlayLoopPicture, Place::Elsewhere},
    {PageText::OpenPicture, Place::Elsewhere},
    {PageText::SendPicture, Place::Elsewhere},
    {PageText::SyncTime, Place::Elsewhere},
    {PageText::PictureOrTime, Place::Elsewhere},
    {PageText::Format, Place::Elsewhere},
    {PageText::PreviewName, Place::Elsewhere},
    {PageText::ProgressName, Place::Elsewhere},
    {PageText::PictureRefused, Place::PaneWithWords},
    {PageText::WhyDeviceFailed, Place::Pane},
    {PageText::WhyRefused, Place::Pane},
    {PageText::WhyNoReply, Place::Pane},
    {PageText::WhyFileUnusable, Place::Pane},
    {PageText::WhyStopped, Place::Pane},
    {PageText::NotSentNoDevice, Place::Pane},
    {PageText::SentSyncTime, Place::Pane},
    {PageText::SentPictureOrTime, Place::Pane},
    {PageText::SentFormat, Place::Pane},
    {PageText::SentIcons, Place::Pane},
    {PageText::SentBattery, Place::Pane},
    {PageText::FormatQuestion, Place::Elsewhere},
    {PageText::FirmwareStopQuestion, Place::Elsewhere},
    {PageText::DeviceNoPermission, Place::Pane},
};
static_assert(one_row_per_text(kPagePlaces),
              "every page text needs its place in kPagePlaces, in the enum's order");

// The widest a running text gets: 100 percent.
constexpr int kWidestPercent = 100;

}  // namespace

std::vector<std::string> pane_texts() {
    std::vector<std::string> texts;
    for (const Placed<Text>& row : kStatusPlaces) {
        if (row.place == Place::Pane) texts.push_back(text(row.id));
        if (row.place == Place::PaneWithPercent) texts.push_back(text(row.id, kWidestPercent));
    }
    for (const Placed<PageText>& row : kPagePlaces)
        if (row.place == Place::Pane) texts.push_back(page_text(row.id));
    return texts;
}

}  // namespace orvelo
