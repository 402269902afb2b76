// Each page described once: every control's identifier, what kind of control it is and its
// caption in both languages. Both windows make their captions from this table when a page is
// set up, and a test holds the Windows templates (win32/orvelo.rc) and the Qt ones (res/*.ui)
// to it, so that a control or caption changed in one place and not the others is caught.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/page_control_ids.h"
#include "app/texts/choice_texts.h"
#include "app/texts/page_texts.h"
#include "app/texts/text_table.h"

namespace orvelo {

// The kind of control that stands at an identifier; each template makes it with its own class
// (a PUSHBUTTON in the .rc is a QPushButton in the .ui). A colour button shows a swatch of its
// colour, not its caption: the caption is its name for assistive technology and its tip (its
// window text on Windows, its accessible name in Qt).
enum class ControlKind : uint8_t { kButton, kCheckBox, kLabel, kComboBox, kColourButton };

// A caption kept as it stands in every language: "Button6", the test page's icon names.
struct FixedCaption {
    std::string_view text;
};

// Where a control's caption comes from: nowhere (the control starts empty and the page fills
// it as things happen), a page text, a choice text, or the template itself.
using ControlCaption = std::variant<std::monostate, PageText, ChoiceText, FixedCaption>;

struct PageControlInfo {
    int id;
    ControlKind kind;
    ControlCaption caption;
};

struct PageDescription {
    int templateId;
    std::span<const PageControlInfo> controls;
};

// The picture page (template 130) and the status icon test page (131).
const PageDescription& picture_page_description();
const PageDescription& test_page_description();

// The control's caption in `language`; empty for a control without one.
std::string control_caption(const PageControlInfo& control, Language language);
// The same in the current language: what a page shows when it is set up.
std::string control_caption(const PageControlInfo& control);
// The control has a caption that the page sets (a label that starts empty has none).
bool has_caption(const PageControlInfo& control);

}  // namespace orvelo
