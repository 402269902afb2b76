// The pages' description against their templates: the Windows templates (orvelo.rc) and the Qt
// ones (res/*.ui) have exactly the controls the description lists, of the same kind, at the
// same identifiers, with its Chinese captions (the templates carry the Chinese ones; both
// windows set the captions of the language from the description when a page is set up).
#include "app/page_controls.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "app/page_control_ids.h"
#include "app/texts/firmware_texts.h"
#include "platform/process_flags.h"
#include "support/test_files.h"
#include "template_files.h"

using namespace orvelo;

namespace {

std::string source_path(const std::string& relative) {
    return std::string(ORVELO_SOURCE_DIR) + "/" + relative;
}

struct PageTemplates {
    const char* name;
    const PageDescription& page;
    const char* uiFile;
};

const PageTemplates kPages[] = {
    {"picture page", picture_page_description(), "res/picture_page.ui"},
    {"test page", test_page_description(), "res/test_page.ui"},
};

// The words of a statement's styles: "CBS_DROPDOWN | WS_VSCROLL" has CBS_DROPDOWN, not
// CBS_DROPDOWNLIST.
bool has_style(const std::string& statement, const std::string& style) {
    std::string words = statement;
    for (char& c : words)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = ' ';
    std::istringstream in(words);
    for (std::string word; in >> word;)
        if (word == style) return true;
    return false;
}

std::optional<ControlKind> kind_of_statement(const test::RcControl& control) {
    static const std::map<std::string, ControlKind> kKeywords = {
        {"PUSHBUTTON", ControlKind::kButton},     {"DEFPUSHBUTTON", ControlKind::kButton},
        {"AUTOCHECKBOX", ControlKind::kCheckBox}, {"CHECKBOX", ControlKind::kCheckBox},
        {"LTEXT", ControlKind::kLabel},           {"RTEXT", ControlKind::kLabel},
        {"CTEXT", ControlKind::kLabel},           {"COMBOBOX", ControlKind::kComboBox},
    };
    const auto found = kKeywords.find(control.keyword);
    if (found == kKeywords.end()) return std::nullopt;
    // A button that shows a picture (the colour's swatch) rather than its caption.
    if (found->second == ControlKind::kButton && has_style(control.statement, "BS_BITMAP"))
        return ControlKind::kColourButton;
    return found->second;
}

std::optional<ControlKind> kind_of_widget(const test::UiWidget& widget) {
    static const std::map<std::string, ControlKind> kClasses = {
        {"QPushButton", ControlKind::kButton},
        {"QCheckBox", ControlKind::kCheckBox},
        {"QLabel", ControlKind::kLabel},
        {"QComboBox", ControlKind::kComboBox},
    };
    const auto found = kClasses.find(widget.baseClass);
    if (found == kClasses.end()) return std::nullopt;
    // A button without a text of its own, named for assistive technology: the colour's swatch.
    if (found->second == ControlKind::kButton && !widget.properties.count("text") &&
        widget.properties.count("accessibleName"))
        return ControlKind::kColourButton;
    return found->second;
}

// What a widget of the .ui says as its caption: a colour button its name, which its tip
// repeats; any other its text.
std::string widget_caption(const test::UiWidget& widget, ControlKind kind) {
    auto property = [&](const char* name) {
        const auto found = widget.properties.find(name);
        return found != widget.properties.end() ? found->second : std::string();
    };
    if (kind != ControlKind::kColourButton) return property("text");
    EXPECT_EQ(property("toolTip"), property("accessibleName")) << widget.name;
    return property("accessibleName");
}

const PageControlInfo* described(const PageDescription& page, int id) {
    for (const PageControlInfo& control : page.controls)
        if (control.id == id) return &control;
    return nullptr;
}

test::RcTemplate windows_template(int templateId) {
    const std::map<std::string, int> defines = test::read_defines(
        source_path("src/win32/resource.h"), {source_path("src/win32"), source_path("src")});
    return test::read_rc_template(test::read_file_text(source_path("src/win32/orvelo.rc")), defines,
                                  templateId);
}

// The widgets of a .ui file that carry an identifier.
std::vector<test::UiWidget> identified_widgets(const char* uiFile, std::string& error) {
    const test::UiFile file = test::read_ui_file(test::read_file_text(source_path(uiFile)));
    error = file.error;
    std::vector<test::UiWidget> widgets;
    for (const test::UiWidget& widget : file.widgets)
        if (widget.properties.count("controlId")) widgets.push_back(widget);
    return widgets;
}

}  // namespace

TEST(PageControls, EachPageNamesEveryIdentifierOnceWithACaptionInBothLanguages) {
    for (const PageTemplates& t : kPages) {
        SCOPED_TRACE(t.name);
        std::set<int> ids;
        for (const PageControlInfo& control : t.page.controls) {
            EXPECT_TRUE(ids.insert(control.id).second) << control.id << " twice";
            const std::string english = control_caption(control, Language::kEnglish);
            const std::string chinese = control_caption(control, Language::kChinese);
            EXPECT_EQ(english.empty(), !has_caption(control)) << control.id;
            EXPECT_EQ(chinese.empty(), !has_caption(control)) << control.id;
            if (std::holds_alternative<FixedCaption>(control.caption)) {
                EXPECT_EQ(english, chinese) << control.id;
            }
        }
    }
}

TEST(PageControls, TheWindowsTemplatesHaveTheDescribedControlsAndChineseCaptions) {
    for (const PageTemplates& t : kPages) {
        SCOPED_TRACE(t.name);
        const test::RcTemplate rc = windows_template(t.page.templateId);
        ASSERT_TRUE(rc.found) << "no template " << t.page.templateId << " in orvelo.rc";
        ASSERT_EQ(rc.error, "");
        std::map<int, int> seen;
        for (const test::RcControl& control : rc.controls) {
            SCOPED_TRACE(control.statement);
            ++seen[control.id];
            const PageControlInfo* info = described(t.page, control.id);
            ASSERT_NE(info, nullptr) << "a control the description does not list";
            EXPECT_EQ(kind_of_statement(control), info->kind);
            EXPECT_EQ(control.caption, control_caption(*info, Language::kChinese));
        }
        for (const PageControlInfo& control : t.page.controls)
            EXPECT_EQ(seen[control.id], 1) << "control " << control.id << " in orvelo.rc";
    }
}

TEST(PageControls, TheQtTemplatesHaveTheDescribedControlsAndChineseCaptions) {
    for (const PageTemplates& t : kPages) {
        SCOPED_TRACE(t.uiFile);
        std::string error;
        const std::vector<test::UiWidget> widgets = identified_widgets(t.uiFile, error);
        ASSERT_EQ(error, "");
        std::map<int, int> seen;
        for (const test::UiWidget& widget : widgets) {
            SCOPED_TRACE(widget.name);
            const int id = std::stoi(widget.properties.at("controlId"));
            ++seen[id];
            const PageControlInfo* info = described(t.page, id);
            ASSERT_NE(info, nullptr) << "an identifier the description does not list: " << id;
            EXPECT_EQ(kind_of_widget(widget), info->kind) << widget.className;
            EXPECT_EQ(widget_caption(widget, info->kind),
                      control_caption(*info, Language::kChinese));
        }
        for (const PageControlInfo& control : t.page.controls)
            EXPECT_EQ(seen[control.id], 1) << "control " << control.id << " in " << t.uiFile;
    }
}

// The firmware dialog's captions that no language changes: the page, which has no template,
// shows the template's words from the texts, in both languages.
TEST(PageControls, TheFirmwareDialogsFixedCaptionsAreTheTemplates) {
    const test::RcTemplate rc = windows_template(IDD_FIRMWARE_DIALOG);
    ASSERT_TRUE(rc.found);
    ASSERT_EQ(rc.error, "");
    const std::map<int, FirmwareText> fixed = {{IDC_PORT_LABEL, FirmwareText::PortLabel},
                                               {IDC_OPEN_PORT, FirmwareText::OpenPort},
                                               {IDC_CLOSE_PORT, FirmwareText::ClosePort},
                                               {IDC_FIRMWARE_GROUP, FirmwareText::FirmwareGroup}};
    size_t found = 0;
    for (const test::RcControl& control : rc.controls) {
        const auto text = fixed.find(control.id);
        if (text == fixed.end()) continue;
        ++found;
        for (const int chinese : {0, 1}) {
            g_isChinese = chinese;
            EXPECT_EQ(firmware_text(text->second), control.caption) << control.statement;
        }
    }
    g_isChinese = 0;
    EXPECT_EQ(found, fixed.size());
}

TEST(PageControls, AComboBoxTakesTypingInNeitherWindow) {
    // The Qt boxes are lists (a QComboBox is, unless made editable); on Windows a box that
    // could be typed into loses its choice to a stray key.
    for (const PageTemplates& t : kPages) {
        SCOPED_TRACE(t.name);
        std::string error;
        for (const test::UiWidget& widget : identified_widgets(t.uiFile, error)) {
            if (kind_of_widget(widget) != ControlKind::kComboBox) continue;
            EXPECT_NE(widget.properties.count("editable") ? widget.properties.at("editable") : "",
                      "true")
                << widget.name;
        }
        for (const test::RcControl& control : windows_template(t.page.templateId).controls) {
            if (kind_of_statement(control) != ControlKind::kComboBox) continue;
            EXPECT_TRUE(has_style(control.statement, "CBS_DROPDOWNLIST")) << control.statement;
        }
    }
}
