/*
 * Writes the JSON from which the page draws its templates and takes its other words, all through
 * one JsonWriter passed from helper to helper. pages_json first sets the global language, then
 * appends the main window, the two table-driven pages, the firmware dialog and the About box to
 * one array, and last the object of texts. Each template helper writes one complete object, while
 * begin_control leaves its object open for more keys. Some texts take the language as an argument
 * and others read the global, so both must agree.
 */
#include "web/page_descriptions.h"

#include <atomic>
#include <initializer_list>
#include <string_view>

#include "app/main_window_ids.h"
#include "app/page_controls.h"
#include "app/texts/choice_texts.h"
#include "app/texts/firmware_texts.h"
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "app/texts/web_texts.h"
#include "app/texts/window_texts.h"
#include "platform/process_flags.h"
#include "web/json_text.h"
// The identifiers of the main window, the firmware dialog and the About box, which the Windows
// templates and programs that drive them share.

namespace orvelo::web {

namespace {

const char* kind_name(ControlKind kind) {
    switch (kind) {
        case ControlKind::kButton:
            return "button";
        case ControlKind::kCheckBox:
            return "checkbox";
        case ControlKind::kLabel:
            return "label";
        case ControlKind::kComboBox:
            return "combo";
        case ControlKind::kColourButton:
            return "colour";
    }
    // Reached only for a value outside the enumerators. The switch has no default, so compilers
    // can warn when a new kind is left out of it.
    return "label";
}

// Opens a control's object and leaves it open: the caller may add keys such as items or name, and
// must then call EndObject. An empty caption writes no caption key at all.
void begin_control(JsonWriter& out, int id, std::string_view kind,
                   const std::string& caption = {}) {
    out.BeginObject().Key("id").Number(id).Key("kind").String(kind);
    if (!caption.empty()) out.Key("caption").String(caption);
}

// Adds a key to the control object that is still open, so it must run before that control's
// EndObject. The dot is put on here, so an entry abc goes out as .abc.
void accept(JsonWriter& out, std::initializer_list<const char*> extensions) {
    out.Key("accept").BeginArray();
    for (const char* e : extensions) out.String(std::string(".") + e);
    out.EndArray();
}

void items(JsonWriter& out, std::initializer_list<std::string> texts) {
    out.Key("items").BeginArray();
    for (const std::string& t : texts) out.String(t);
    out.EndArray();
}

void main_window(JsonWriter& out, Language language) {
    out.BeginObject().Key("id").Number(IDD_ORVELO_DIALOG).Key("controls").BeginArray();
    begin_control(out, ID_MENU_UPDATE, "menu", text(Text::MenuUpdate));
    out.EndObject();
    // The panes go out without a caption key, since begin_control is given no text for them.
    for (int pane : {ID_INDICATOR_LINK, ID_INDICATOR_WHY, ID_INDICATOR_TRANSFER}) {
        begin_control(out, pane, "pane");
        out.EndObject();
    }
    begin_control(out, IDC_PROGRESS, "progress", page_text(PageText::ProgressName, language));
    out.EndObject();
    out.EndArray().EndObject();
}

// Serves the controls of both pages. Identifier, kind and caption come from the table entry; the
// branches add the extra keys that a few controls need, chosen by identifier. A control that
// matches no branch is written with its basic keys alone.
void picture_control(JsonWriter& out, const PageControlInfo& c, Language language) {
    begin_control(out, c.id, kind_name(c.kind), control_caption(c, language));
    if (c.id == IDC_PICTURE_KIND) {
        items(out, {page_text(PageText::PowerOnPicture, language),
                    page_text(PageText::PlayLoopPicture, language)});
    } else if (c.id == IDC_FIT_MODE) {
        out.Key("name").String(choice_text(ChoiceText::FitName, language));
        out.Key("items").BeginArray();
        // The items follow the order of kFitModes. fit_mode_text is given no language, so it
        // relies on the global that pages_json sets.
        for (FitMode mode : kFitModes) out.String(fit_mode_text(mode));
        out.EndArray();
    } else if (c.id == IDC_OPEN_PICTURE) {
        // The list is spelled out entry by entry, so an extension added to kPictureExtensions
        // reaches the page only when it is named here too.
        accept(out, {kPictureExtensions[0], kPictureExtensions[1], kPictureExtensions[2]});
    } else if (c.id == IDC_DEVICE_LABEL) {
        out.Key("name").String(choice_text(ChoiceText::DeviceScreenName, language));
    }
    out.EndObject();
}

void page(JsonWriter& out, const PageDescription& description, Language language) {
    out.BeginObject().Key("id").Number(description.templateId).Key("controls").BeginArray();
    for (const PageControlInfo& c : description.controls) picture_control(out, c, language);
    // The preview is written by hand after the table's controls, and for the picture page alone;
    // the test page ends with its table.
    if (description.templateId == IDD_PICTURE_PAGE) {
        begin_control(out, IDC_PREVIEW, "preview", page_text(PageText::PreviewName, language));
        out.Key("description").String(choice_text(ChoiceText::CropHint, language));
        out.EndObject();
    }
    out.EndArray().EndObject();
}

void firmware_dialog(JsonWriter& out) {
    out.BeginObject().Key("id").Number(IDD_FIRMWARE_DIALOG);
    out.Key("caption").String(text(Text::MenuUpdate)).Key("controls").BeginArray();
    begin_control(out, IDC_PORT_GROUP, "group", firmware_text(FirmwareText::PortGroup));
    out.EndObject();
    begin_control(out, IDC_PORT_LABEL, "label", firmware_text(FirmwareText::PortLabel));
    out.EndObject();
    // The list takes the group's text as its caption. Its items array is empty here, because the
    // port names travel separately, in the ports array of WebPageView::ShowFirmwareDialog.
    begin_control(out, IDC_PORT_LIST, "combo", firmware_text(FirmwareText::PortGroup));
    out.Key("items").BeginArray().EndArray().EndObject();
    begin_control(out, IDC_OPEN_PORT, "button", firmware_text(FirmwareText::OpenPort));
    out.EndObject();
    begin_control(out, IDC_CLOSE_PORT, "button", firmware_text(FirmwareText::ClosePort));
    out.EndObject();
    begin_control(out, IDC_FIRMWARE_GROUP, "group", firmware_text(FirmwareText::FirmwareGroup));
    out.EndObject();
    begin_control(out, IDC_OPEN_FIRMWARE, "button", firmware_text(FirmwareText::OpenFirmware));
    accept(out, {kFirmwareExtensions[0], kFirmwareExtensions[1]});
    out.EndObject();
    begin_control(out, IDC_SEND_FIRMWARE, "button", firmware_text(FirmwareText::SendFirmware));
    out.EndObject();
    begin_control(out, IDC_FIRMWARE_FILE, "label", firmware_text(FirmwareText::NoFirmwareChosen));
    out.EndObject();
    // The note starts without a caption; its text comes with the note key of
    // WebPageView::ShowFirmwareDialog.
    begin_control(out, IDC_FIRMWARE_NOTE, "label");
    out.EndObject();
    out.EndArray().EndObject();
}

void about_box(JsonWriter& out) {
    out.BeginObject().Key("id").Number(IDD_ABOUTBOX);
    out.Key("caption").String(window_text(WindowText::AboutItem)).Key("controls").BeginArray();
    begin_control(out, IDC_ABOUT_ICON, "icon");
    out.EndObject();
    begin_control(out, IDC_ABOUT_VERSION, "label",
                  window_text(WindowText::AboutVersion, ORVELO_VERSION));
    out.EndObject();
    begin_control(out, IDC_ABOUT_LICENCE, "label", window_text(WindowText::AboutLicence));
    out.EndObject();
    out.EndArray().EndObject();
}

void texts(JsonWriter& out, Language language) {
    out.BeginObject();
    out.Key("title").String("orvelo");
    out.Key("aboutItem").String(window_text(WindowText::AboutItem));
    out.Key("testTab").String(window_text(WindowText::TestTab));
    out.Key("firmwareTitle").String(text(Text::MenuUpdate));
    out.Key("previewName").String(page_text(PageText::PreviewName, language));
    out.Key("progressName").String(page_text(PageText::ProgressName, language));
    // Each pair joins the key the page looks up with the text to put there. The keys stay the same
    // in both languages, so renaming one means changing the page's scripts as well.
    static constexpr std::pair<const char*, WebText> kWords[] = {
        {"pictureTab", WebText::PictureTab},
        {"language", WebText::Language},
        {"yes", WebText::Yes},
        {"no", WebText::No},
        {"ok", WebText::Ok},
        {"close", WebText::Close},
        {"connectHid", WebText::ConnectHid},
        {"connectSerial", WebText::ConnectSerial},
        {"simulate", WebText::Simulate},
        {"noHid", WebText::NoHid},
        {"noSerial", WebText::NoSerial},
    };
    for (const auto& [key, id] : kWords) out.Key(key).String(web_text(id, language));
    out.EndObject();
}

}  // namespace

// Sets the global language before any text is fetched, because helpers such as firmware_dialog and
// about_box take no language and would otherwise write captions in whichever language was set
// before. The global keeps the new value after the return, so later calls to those text functions
// follow it too.
std::string pages_json(Language language) {
    // The texts that have no language argument follow the run's language, which is this one.
    g_isChinese = language == Language::kChinese ? 1 : 0;
    JsonWriter out;
    out.BeginObject().Key("templates").BeginArray();
    main_window(out, language);
    page(out, picture_page_description(), language);
    page(out, test_page_description(), language);
    firmware_dialog(out);
    about_box(out);
    out.EndArray();
    // The key leaves the writer waiting for a value, which is the object that texts writes next.
    out.Key("texts");
    texts(out, language);
    out.EndObject();
    return out.Text();
}

}  // namespace orvelo::web
