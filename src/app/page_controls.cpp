/*
 * Holds the controls of the picture page and the test page as constant tables and turns a
 * control's caption entry into text. The descriptions handed out by reference are spans over these
 * tables, so they stay valid for the whole run. To make a caption, the alternative held in the
 * variant picks the source, and the language picks the wording where the source has more than one.
 */
#include "app/page_controls.h"

#include <iterator>

#include "app/test_page_requests.h"
#include "app/texts/current_language.h"

namespace orvelo {

namespace {

using enum ControlKind;

constexpr PageControlInfo kPictureControls[] = {
    {IDC_PICTURE_KIND, kComboBox, {}},
    {IDC_OPEN_PICTURE, kButton, PageText::OpenPicture},
    {IDC_SEND_PICTURE, kButton, PageText::SendPicture},
    {IDC_SYNC_TIME, kButton, PageText::SyncTime},
    {IDC_FORMAT, kButton, PageText::Format},
    {IDC_PICTURE_OR_TIME, kButton, PageText::PictureOrTime},
    // No action: it keeps its place and its caption only.
    {IDC_BUTTON6, kButton, FixedCaption{"Button6"}},
    {IDC_PICTURE_NOTE, kLabel, {}},
    {IDC_FIT_LABEL, kLabel, ChoiceText::FitLabel},
    {IDC_FIT_MODE, kComboBox, {}},
    {IDC_BACKGROUND, kColourButton, ChoiceText::BackgroundName},
    {IDC_SMOOTH, kCheckBox, ChoiceText::Smooth},
    {IDC_GIF_LINE, kLabel, {}},
    {IDC_GIF_FIT, kCheckBox, ChoiceText::GifFit},
    {IDC_DEVICE_LABEL, kLabel, ChoiceText::DeviceScreen},
};

// The icon names as the device's makers wrote them, in every language; in the order of the
// requests the buttons send.
constexpr PageControlInfo kTestControls[] = {
    {IDC_TEST_FIRST + 0, kButton, FixedCaption{"2.4G图标"}},
    {IDC_TEST_FIRST + 1, kButton, FixedCaption{"USB图标"}},
    {IDC_TEST_FIRST + 2, kButton, FixedCaption{"蓝牙1图标"}},
    {IDC_TEST_FIRST + 3, kButton, FixedCaption{"蓝牙2图标"}},
    {IDC_TEST_FIRST + 4, kButton, FixedCaption{"N图标"}},
    {IDC_TEST_FIRST + 5, kButton, FixedCaption{"C图标"}},
    {IDC_TEST_FIRST + 6, kButton, FixedCaption{"S图标"}},
    {IDC_TEST_FIRST + 7, kButton, FixedCaption{"W图标"}},
    {IDC_TEST_FIRST + 8, kButton, FixedCaption{"W图标"}},
    {IDC_TEST_FIRST + 9, kButton, FixedCaption{"W图标"}},
    {IDC_TEST_FIRST + 10, kButton, FixedCaption{"电池正常"}},
    {IDC_TEST_FIRST + 11, kButton, FixedCaption{"电池充电"}},
    {IDC_TEST_FIRST + 12, kButton, FixedCaption{"格式化"}},
    {IDC_TEST_FIRST + 13, kButton, FixedCaption{"更新时间"}},
    {IDC_TEST_FIRST + 14, kButton, FixedCaption{"24 12"}},
};
// Only the counts are compared: the order has to be kept by hand, since a button's index selects
// its request.
static_assert(std::size(kTestControls) == kTestPageRequests.size(),
              "one test page button per request");
// The identifiers run on without a gap, 1003 + 15 - 1 = 1017, so a button's index is its
// identifier less IDC_TEST_FIRST.
static_assert(IDC_TEST_FIRST + std::size(kTestControls) - 1 == IDC_TEST_LAST);

constexpr PageDescription kPicturePage{IDD_PICTURE_PAGE, kPictureControls};
constexpr PageDescription kTestPage{IDD_TEST_PAGE, kTestControls};

// Visitor with one overload for each alternative of ControlCaption; an alternative added there
// needs its overload here, or std::visit does not compile.
struct CaptionIn {
    Language language;
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(PageText id) const { return page_text(id, language); }
    std::string operator()(ChoiceText id) const { return choice_text(id, language); }
    std::string operator()(FixedCaption fixed) const { return std::string(fixed.text); }
};

}  // namespace

const PageDescription& picture_page_description() {
    return kPicturePage;
}

const PageDescription& test_page_description() {
    return kTestPage;
}

std::string control_caption(const PageControlInfo& control, Language language) {
    return std::visit(CaptionIn{language}, control.caption);
}

// Asks for the language on every call, so text fetched earlier does not follow a later change of
// language.
std::string control_caption(const PageControlInfo& control) {
    return control_caption(control, current_language());
}

// Goes by the alternative held, not by the text: a caption whose text came out empty would still
// count as one.
bool has_caption(const PageControlInfo& control) {
    return !std::holds_alternative<std::monostate>(control.caption);
}

}  // namespace orvelo
