// What each control of the pages sends to the main window, record by record.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "app/picture_page_model.h"
#include "app/record_codes.h"
#include "app/texts/page_texts.h"
#include "gui/picture_page.h"
#include "gui/test_page.h"
#include "gui_test_support.h"
#include "platform/process_flags.h"
#include "support/recording_page_view.h"
#include "support/recording_target.h"

using namespace orvelo;
using test::button_with_text;
using test::payload_of;
using Bytes = std::vector<uint8_t>;

namespace {

// A recording main window registered on the notification road.
struct RecordingWindow : ::testing::Test {
    test::RecordingTarget target;
    // Registers the address of the target, which must therefore be declared first.
    WindowHandle handle = register_window(&target);
    ~RecordingWindow() override {
        // Unregistered before the target is destroyed, so the handle never leads to a dead object.
        // The pages and models of derived fixtures are gone by then, as their members are
        // destroyed before this destructor runs.
        unregister_window(handle);
        g_isChinese = 0;
    }
};

// What differs between the records: the code and the payload. The remaining words are the same for
// all and are checked in the function below.
struct Expected {
    uint32_t code;
    Bytes payload;
};

void expect_one_record(const test::RecordingTarget& target, WindowHandle handle,
                       const Expected& expected, const QString& button) {
    // Exactly one: a press that sends nothing or sends twice fails, and the return on failure
    // keeps front() from being called on an empty list.
    ASSERT_EQ(target.records.size(), 1u) << button.toStdString();
    const NotifyRecord& rec = target.records.front();
    EXPECT_EQ(rec.word(0), handle);
    // Words 1 and 3 are expected with all bits set, and the code is expected a second time in word
    // 4.
    EXPECT_EQ(rec.word(1), 0xFFFFFFFFu);
    EXPECT_EQ(rec.code(), expected.code) << button.toStdString();
    EXPECT_EQ(rec.word(3), 0xFFFFFFFFu);
    EXPECT_EQ(rec.word(4), expected.code);
    EXPECT_EQ(payload_of(rec), expected.payload) << button.toStdString();
}

}  // namespace

// The page over its model, whose records go to the recording window and whose questions are
// answered Yes.
struct PicturePageRecords : RecordingWindow {
    test::RecordingPageView view;
    PicturePageModel model{view};
    m_dlg1 page{model};
    // The handle belongs to the base fixture, which is complete by now. No hub is behind it, so
    // the records are only collected and nothing acts on them.
    PicturePageRecords() { model.m_hMainWnd = handle; }
};

TEST_F(PicturePageRecords, EachButtonSendsItsRecordToTheMainWindow) {
    const struct {
        const char* text;
        Expected expected;
    } cases[] = {
        {"send file", {CMY_MESSAGE_16, {2}}},  // the default selection: the play-loop picture
        {"sync time", {CMY_MESSAGE_103, {0, 0}}},
        {"reset", {CMY_MESSAGE_102, {0, 0}}},  // once the question is answered Yes
        {"picture or time", {CMY_MESSAGE_105, {0, 0}}},
    };
    for (const auto& c : cases) {
        // Emptied for each case, because the check counts the records and would otherwise meet
        // those of earlier buttons.
        target.records.clear();
        // A new Yes each round, so that no case depends on answers left by the one before.
        view.answers = {true};
        QPushButton* button = button_with_text(&page, QString::fromUtf8(c.text));
        ASSERT_NE(button, nullptr) << c.text;
        // No picture is opened in this test; "send file" is expected to send its record all the
        // same.
        button->click();
        expect_one_record(target, handle, c.expected, button->text());
    }
}

TEST_F(PicturePageRecords, ResetIsAskedAndSendsNothingOnNo) {
    view.answers = {false};
    button_with_text(&page, "reset")->click();
    // The question must have been asked: without this check, a button that did nothing at all
    // would pass too.
    EXPECT_EQ(view.questions.size(), 1u);
    EXPECT_TRUE(target.records.empty());
}

TEST_F(PicturePageRecords, SendCarriesTheChosenPictureAsSelectionPlusOne) {
    auto* combo = page.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    // The second item is the one selected at opening, which is why an untouched page sends 2.
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setCurrentIndex(0);
    button_with_text(&page, "send file")->click();
    combo->setCurrentIndex(1);
    button_with_text(&page, "send file")->click();
    // The records are not cleared between the presses, so they stand in order: index 0 gave 1,
    // then index 1 gave 2.
    ASSERT_EQ(target.records.size(), 2u);
    EXPECT_EQ(payload_of(target.records[0]), Bytes{1});
    EXPECT_EQ(payload_of(target.records[1]), Bytes{2});
}

TEST_F(PicturePageRecords, Button6DoesNothing) {
    QPushButton* button6 = button_with_text(&page, "Button6");
    ASSERT_NE(button6, nullptr);
    button6->click();
    EXPECT_TRUE(target.records.empty());
}

TEST_F(PicturePageRecords, TextsFollowTheLanguageAtOpening) {
    const struct {
        uint32_t chinese;
        std::vector<const char*> buttons;
        std::vector<const char*> items;
    } cases[] = {
        {0,
         {"open file", "send file", "sync time", "picture or time", "reset", "Button6"},
         {"power on picture", "play loop picture"}},
        {1,
         {"打开图片", "发送图片", "同步时间", "时间/图片", "格式化", "Button6"},
         {"设置为开机图片", "设置为轮播文件"}},
    };
    for (const auto& c : cases) {
        g_isChinese = c.chinese;
        // A page of its own for each language, built after the flag is set; the fixture's page was
        // opened earlier and keeps the texts it took then.
        m_dlg1 opened(model);
        for (const char* text : c.buttons)
            EXPECT_NE(button_with_text(&opened, QString::fromUtf8(text)), nullptr) << text;
        auto* combo = opened.findChild<QComboBox*>();
        // Must hold before the loop below reads both items.
        ASSERT_EQ(combo->count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(combo->itemText(i).toStdString(), c.items[static_cast<size_t>(i)]);
    }
}

// The test page over the same model, whose records go to the recording window.
struct TestPageRecords : RecordingWindow {
    test::RecordingPageView view;
    PicturePageModel model{view};
    // The fixture holds no page: each test builds its own, which lets a test set the language
    // first.
    TestPageRecords() { model.m_hMainWnd = handle; }
};

TEST_F(TestPageRecords, EachOfTheFifteenButtonsSendsItsValueLowByteFirst) {
    m_dlg2 page{model};
    // Each payload is a 16-bit value, low byte first: {0x00, 0x01} is 0x0100, and {0x50, 0x00} is
    // 0x0050. The rows must stay in the page's button order, because the loop finds the buttons by
    // number and then compares their texts.
    const struct {
        const char* text;
        Expected expected;
    } cases[] = {
        {"2.4G图标", {CMY_MESSAGE_100, {0x00, 0x00}}},
        {"USB图标", {CMY_MESSAGE_100, {0x01, 0x00}}},
        {"蓝牙1图标", {CMY_MESSAGE_100, {0x02, 0x00}}},
        {"蓝牙2图标", {CMY_MESSAGE_100, {0x04, 0x00}}},
        {"N图标", {CMY_MESSAGE_100, {0x00, 0x01}}},
        {"C图标", {CMY_MESSAGE_100, {0x00, 0x02}}},
        {"S图标", {CMY_MESSAGE_100, {0x00, 0x04}}},
        {"W图标", {CMY_MESSAGE_100, {0x00, 0x08}}},
        {"W图标", {CMY_MESSAGE_100, {0x00, 0x00}}},  // the same request as 2.4G
        {"W图标", {CMY_MESSAGE_100, {0x00, 0x10}}},
        {"电池正常", {CMY_MESSAGE_101, {0x1F, 0x00}}},
        {"电池充电", {CMY_MESSAGE_101, {0x50, 0x00}}},
        {"格式化", {CMY_MESSAGE_102, {0x00, 0x00}}},
        {"更新时间", {CMY_MESSAGE_103, {0x00, 0x00}}},
        {"24 12", {CMY_MESSAGE_105, {0x00, 0x00}}},
    };
    int pressed = 0;
    for (const auto& c : cases) {
        // The template's order (ids 1003 to 1017) picks among buttons of the same text.
        QPushButton* button = page.Button(pressed++);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        target.records.clear();
        view.answers = {true};  // the format's question
        button->click();
        expect_one_record(target, handle, c.expected, button->text());
    }
    // As many buttons as rows: a button added to the page without a row here fails the test.
    EXPECT_EQ(page.findChildren<QPushButton*>().size(), 15);
}

// The test page's format wipes the device as "reset" does, and asks the same question first.
TEST_F(TestPageRecords, FormatIsAskedAndSendsNothingOnNo) {
    m_dlg2 page{model};
    // No comes first and Yes second on the same page, so this also shows that a refused format
    // does not keep a later one from being sent.
    for (bool yes : {false, true}) {
        target.records.clear();
        view.questions.clear();
        view.answers = {yes};
        button_with_text(&page, "格式化")->click();
        ASSERT_EQ(view.questions.size(), 1u);
        EXPECT_EQ(view.questions[0], page_text(PageText::FormatQuestion));
        // Counts only records with the format's code: none after No, one after Yes.
        EXPECT_EQ(target.of(CMY_MESSAGE_102).size(), yes ? 1u : 0u);
    }
}

TEST_F(TestPageRecords, TextsAreTheTemplatesInEveryLanguage) {
    for (uint32_t chinese : {0u, 1u}) {
        // The same Chinese captions are looked for with the flag at 0 and at 1: this page, unlike
        // the picture page, does not follow the language.
        g_isChinese = chinese;
        m_dlg2 page{model};
        EXPECT_NE(button_with_text(&page, "电池正常"), nullptr);
        EXPECT_NE(button_with_text(&page, "24 12"), nullptr);
    }
}
