// Both pages of the Qt window as their description says: every described control is found by
// its identifier, is of its kind, and shows its caption in the language the page opened in.
#include "app/page_controls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/picture_page_model.h"
#include "gui/page_captions.h"
#include "gui/picture_page.h"
#include "gui/test_page.h"
#include "platform/process_flags.h"
#include "support/recording_page_view.h"

using namespace orvelo;

namespace {

// Both button kinds come down to the same cast, so this tells a colour button from a check box or
// label but not from a plain push button. A cast gives null for a widget of another class, which
// makes the answer false.
bool is_kind(QWidget* widget, ControlKind kind) {
    switch (kind) {
        case ControlKind::kButton:
            return qobject_cast<QPushButton*>(widget) != nullptr;
        case ControlKind::kCheckBox:
            return qobject_cast<QCheckBox*>(widget) != nullptr;
        case ControlKind::kLabel:
            return qobject_cast<QLabel*>(widget) != nullptr;
        case ControlKind::kComboBox:
            return qobject_cast<QComboBox*>(widget) != nullptr;
        case ControlKind::kColourButton:
            return qobject_cast<QPushButton*>(widget) != nullptr;
    }
    return false;
}

// A colour button's caption is its name, which its tip repeats; any other control's is its text.
QString shown_text(QWidget* widget, ControlKind kind) {
    if (kind == ControlKind::kColourButton) {
        EXPECT_EQ(widget->toolTip(), widget->accessibleName());
        return widget->accessibleName();
    }
    // The base class QAbstractButton covers push buttons and check boxes alike, so both kinds need
    // just one branch.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    // A combo box ends here with an empty string, since it is neither a button nor a label.
    return {};
}

// The asserts below return from this helper alone: a control that is missing leaves the rest of
// its page unchecked, but the calling test still goes on to the next page.
void expect_as_described(QWidget* page, const PageDescription& description, Language language) {
    for (const PageControlInfo& control : description.controls) {
        SCOPED_TRACE(control.id);
        QWidget* widget = gui::control_by_id(page, control.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(is_kind(widget, control.kind)) << widget->metaObject()->className();
        // Controls without a caption are checked for presence and kind only.
        if (has_caption(control)) {
            EXPECT_EQ(shown_text(widget, control.kind).toStdString(),
                      control_caption(control, language));
        }
    }
}

struct PageControlsTest : ::testing::Test {
    // The language flag is global to the process and the loop below ends on Chinese, so it is put
    // back here, even after a failed assertion.
    ~PageControlsTest() override { g_isChinese = 0; }
    test::RecordingPageView view;
    PicturePageModel model{view};
};

}  // namespace

TEST_F(PageControlsTest, BothPagesShowTheirDescriptionInTheLanguageTheyOpenIn) {
    for (const Language language : {Language::kEnglish, Language::kChinese}) {
        SCOPED_TRACE(language == Language::kChinese ? "Chinese" : "English");
        // Must be set before the pages are built, because they take their texts while opening.
        g_isChinese = language == Language::kChinese ? 1 : 0;
        m_dlg1 picturePage(model);
        expect_as_described(&picturePage, picture_page_description(), language);
        m_dlg2 testPage(model);
        expect_as_described(&testPage, test_page_description(), language);
    }
}

TEST_F(PageControlsTest, AnIdentifierNotOnThePageFindsNothing) {
    m_dlg2 testPage(model);
    EXPECT_EQ(gui::control_by_id(&testPage, IDC_TEST_LAST + 1), nullptr);
    // The page has fifteen buttons, numbered 0 to 14, so 15 and -1 are the nearest numbers outside
    // at each end. Both must give null rather than reach past the buttons.
    EXPECT_EQ(testPage.Button(15), nullptr);
    EXPECT_EQ(testPage.Button(-1), nullptr);
    EXPECT_EQ(testPage.Button(0), gui::control_by_id(&testPage, IDC_TEST_FIRST));
}
