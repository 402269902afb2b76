// The picture page model without any window: what it tells its view for each press and each
// report of the hub, with a recording view; over the real hub where the rule is about what
// leaves for the device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/corvelo_hub.h"
#include "app/picture_page_model.h"
#include "app/test_page_requests.h"
#include "app/texts/access_words.h"
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "app/utf16.h"
#include "platform/hid/device_access.h"
#include "platform/hid/hid_backend.h"
#include "platform/process_flags.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "support/recording_page_view.h"
#include "support/recording_target.h"
#include "support/refusing_hid_backend.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "transfer/device_commands.h"

using namespace orvelo;
using namespace std::chrono_literals;
using test::RecordingPageView;
using test::testdata_path;

namespace {

constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";
constexpr const char* kProgressive = "jpeg/refuse/prog_sof2_ijg_420.jpg";
constexpr const char* kAnimation = "gif/valid/wuffs_gifplayer_muybridge_380_frames.gif";

// The model in a folder of its own, where it writes "jpg.bin", with a recording main window
// as the receiver of its records.
struct PageModel : ::testing::Test {
    test::TempDir folder{"page-model"};
    std::filesystem::path previous = std::filesystem::current_path();
    RecordingPageView view;
    test::RecordingTarget target;
    WindowHandle handle = register_window(&target);
    PicturePageModel model{view};

    PageModel() {
        std::filesystem::current_path(path_from_utf8(folder.path("")));
        model.m_hMainWnd = handle;
        model.Show();
    }
    ~PageModel() override {
        model.StopAnimation();
        unregister_window(handle);
        std::filesystem::current_path(previous);
        g_isChinese = 0;
    }
    std::vector<uint8_t> JpgBin() const { return test::read_file_bytes(folder.path("jpg.bin")); }
};

PictureCanvas decoded(const char* relative) {
    const CheckedPicture picture = check_picture(testdata_path(relative));
    EXPECT_TRUE(picture.result.ok);
    return picture.canvas ? *picture.canvas : PictureCanvas();
}

}  // namespace

TEST_F(PageModel, StartsWhiteWithEveryControlOn) {
    ASSERT_EQ(view.frames.size(), 1u);
    for (uint32_t word : view.frames[0].pixels) ASSERT_EQ(word & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(view.panes[kStatusPaneLink], "port is close");
    EXPECT_EQ(view.progress, 0);
    EXPECT_TRUE(view.AllEnabled(true));
    EXPECT_FALSE(model.Busy());
}

// Whatever the panes said about an earlier picture or download, a picture that is taken is not
// on the device yet: panes 1 and 2, the bar and the line under the preview are cleared.
TEST_F(PageModel, TakenPictureClearsWhatWasSaidBefore) {
    const struct {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"a download that ended well",
         [&] {
             model.SetPaneText(kStatusPaneTransfer, text(Text::PictureOk));
             model.SetProgress(100);
         }},
        {"a download that failed",
         [&] {
             model.SetPaneText(kStatusPaneTransfer, text(Text::PictureFail));
             model.SetProgress(100);
             model.OnTransferEnded({kTransferPicture, TransferOutcome::NoReply, 1});
         }},
        {"a refused picture", [&] { model.OpenPicture(testdata_path(kProgressive)); }},
        {"a command that could not leave", [&] { model.OnCommandSent(CMD_SET_TIME, false); }},
    };
    const PictureCanvas photo = decoded(kPhoto);
    for (const auto& c : cases) {
        c.before();
        ASSERT_FALSE(view.panes[kStatusPaneTransfer].empty()) << c.what;
        ASSERT_TRUE(model.OpenPicture(testdata_path(kPhoto))) << c.what;
        EXPECT_EQ(view.panes[kStatusPaneTransfer], "") << c.what;
        EXPECT_EQ(view.panes[kStatusPaneWhy], "") << c.what;
        EXPECT_EQ(view.progress, 0) << c.what;
        EXPECT_EQ(view.note, "") << c.what;
        EXPECT_EQ(model.PaneText(kStatusPaneTransfer), "") << c.what;
        ASSERT_FALSE(view.frames.empty());
        EXPECT_EQ(view.frames.back().pixels, photo.pixels) << c.what;
    }
    EXPECT_FALSE(JpgBin().empty());
}

// A refused picture changes nothing but says why, whole, in pane 2 and under the preview, in
// the language of the moment.
TEST_F(PageModel, RefusedPictureSaysWhyWholeAndChangesNothing) {
    ASSERT_TRUE(model.OpenPicture(testdata_path(kPhoto)));
    const std::vector<uint8_t> bin = JpgBin();
    const size_t framesBefore = view.frames.size();
    const struct {
        uint32_t chinese;
        std::string picture;
        const char* said;
    } cases[] = {
        {0, testdata_path(kProgressive),
         "picture not used: progressive JPEG: not supported, save it as baseline"},
        {1, testdata_path(kProgressive), "图片未采用：渐进式 JPEG：不支持，请另存为基线 JPEG"},
        {0, testdata_path("gif/corrupt/wuffs_no_frames.gif"), "picture not used: "},
        {1, folder.write("holiday.jpg", {'G', 'I', 'F', '8', '9', 'a', 1, 0}),
         "图片未采用：此文件是 GIF，但扩展名为 .jpg"},
        {0, folder.write("photo.bmp", {'B', 'M', 0, 0}), "picture not used: "},
    };
    for (const auto& c : cases) {
        g_isChinese = c.chinese;
        EXPECT_FALSE(model.OpenPicture(c.picture)) << c.picture;
        EXPECT_EQ(view.panes[kStatusPaneTransfer].rfind(c.said, 0), 0u)
            << view.panes[kStatusPaneTransfer];
        EXPECT_GT(view.panes[kStatusPaneTransfer].size(), std::string(c.said).size() - 1);
        EXPECT_EQ(view.note, view.panes[kStatusPaneTransfer]);
        EXPECT_EQ(JpgBin(), bin) << c.picture;
        EXPECT_EQ(view.frames.size(), framesBefore) << c.picture;
    }
}

TEST_F(PageModel, OneShotCommandsSayWhetherTheyLeft) {
    const struct {
        uint32_t chinese;
        uint8_t command;
        bool sent;
        const char* said;
    } cases[] = {
        {0, CMD_SET_TIME, true, "sent: sync time"},
        {0, CMD_DISPLAY_TOGGLE, true, "sent: picture or time"},
        {0, CMD_FORMAT, true, "sent: reset"},
        {0, CMD_FORMAT, false, "not sent: no device"},
        {0, CMD_ICON_MASK, true, "sent: status icons"},
        {0, CMD_BATTERY, true, "sent: battery state"},
        {1, CMD_SET_TIME, true, "已发送：同步时间"},
        {1, CMD_DISPLAY_TOGGLE, true, "已发送：时间/图片"},
        {1, CMD_FORMAT, true, "已发送：格式化"},
        {1, CMD_SET_TIME, false, "未发送：设备未连接"},
    };
    for (const auto& c : cases) {
        g_isChinese = c.chinese;
        model.SetPaneText(kStatusPaneWhy, "stale");
        model.OnCommandSent(c.command, c.sent);
        EXPECT_EQ(view.panes[kStatusPaneTransfer], c.said);
        // Pane 1 belongs to the download whose failure it explains.
        EXPECT_EQ(view.panes[kStatusPaneWhy], "");
    }
}

// A byte that is none of the one-shot commands gets no command's words, the battery state's
// or any other.
TEST_F(PageModel, AByteThatIsNoOneShotCommandSaysNothing) {
    model.SetPaneText(kStatusPaneTransfer, "before");
    for (uint8_t command : {uint8_t{0xAA}, uint8_t{0x00}, uint8_t{0xFF}}) {
        model.OnCommandSent(command, true);
        model.OnCommandSent(command, false);
    }
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "before");
}

// While a download runs, nothing may change "jpg.bin" or ask for another download; every
// control comes back when it ends, however it ends.
TEST_F(PageModel, DownloadTurnsTheControlsOffUntilItEnds) {
    ASSERT_TRUE(model.OpenPicture(testdata_path(kPhoto)));
    const std::vector<uint8_t> bin = JpgBin();
    for (TransferOutcome outcome : {TransferOutcome::Ok, TransferOutcome::NoReply,
                                    TransferOutcome::Refused, TransferOutcome::Stopped}) {
        for (uint8_t kind : {kTransferPicture, kTransferFirmware}) {
            target.records.clear();
            model.OnTransferQueued(kind);
            EXPECT_TRUE(model.Busy());
            EXPECT_TRUE(view.AllEnabled(false));
            EXPECT_FALSE(
                model.OpenPicture(testdata_path("gif/valid/giflib_treescap_87a_40x40.gif")));
            model.SendPicture();
            EXPECT_TRUE(target.records.empty());
            EXPECT_EQ(JpgBin(), bin);
            model.OnTransferEnded(
                {kind, outcome, outcome == TransferOutcome::Ok ? uint8_t{0} : uint8_t{1}});
            EXPECT_FALSE(model.Busy());
            EXPECT_TRUE(view.AllEnabled(true));
        }
    }
    model.SendPicture();
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].code(), CMY_MESSAGE_16);
}

TEST_F(PageModel, SendAsksForTheChosenPicture) {
    const struct {
        int index;
        uint8_t slot;
    } cases[] = {{1, 2}, {0, 1}, {-1, 0}};
    for (const auto& c : cases) {
        target.records.clear();
        model.ChoosePictureKind(c.index);
        model.SendPicture();
        ASSERT_EQ(target.records.size(), 1u);
        EXPECT_EQ(target.records[0].code(), CMY_MESSAGE_16);
        ASSERT_EQ(target.records[0].payload_size(), 1u);
        EXPECT_EQ(target.records[0].payload()[0], c.slot);
    }
}

TEST_F(PageModel, FormatIsAskedFirstAndGoesOnlyOnYes) {
    for (uint32_t chinese : {0u, 1u}) {
        g_isChinese = chinese;
        for (bool yes : {false, true}) {
            target.records.clear();
            view.questions.clear();
            view.answers = {yes};
            model.Format();
            ASSERT_EQ(view.questions.size(), 1u);
            EXPECT_EQ(view.questions[0], page_text(PageText::FormatQuestion));
            EXPECT_EQ(target.of(CMY_MESSAGE_102).size(), yes ? 1u : 0u);
        }
    }
    // The other commands go at once.
    view.questions.clear();
    target.records.clear();
    model.SyncTime();
    model.PictureOrTime();
    EXPECT_TRUE(view.questions.empty());
    ASSERT_EQ(target.records.size(), 2u);
    EXPECT_EQ(target.records[0].code(), CMY_MESSAGE_103);
    EXPECT_EQ(target.records[1].code(), CMY_MESSAGE_105);
}

// The test page's format is the same request as "reset" and asks the same question; its other
// buttons send their own request at once, value low byte first.
TEST_F(PageModel, TestPageFormatIsAskedLikeResetAndTheRestGoAtOnce) {
    size_t formats = 0;
    for (size_t i = 0; i < kTestPageRequests.size(); ++i) {
        const bool format = PicturePageModel::IsTestPageFormat(i);
        EXPECT_EQ(format, kTestPageRequests[i].code == CMY_MESSAGE_102) << i;
        formats += format ? 1 : 0;
        for (bool yes : {false, true}) {
            target.records.clear();
            view.questions.clear();
            view.answers = {yes};
            model.TestPageRequest(i);
            if (format) {
                ASSERT_EQ(view.questions.size(), 1u) << i;
                EXPECT_EQ(view.questions[0], page_text(PageText::FormatQuestion));
            } else {
                EXPECT_TRUE(view.questions.empty()) << i;
            }
            const bool sent = !format || yes;
            ASSERT_EQ(target.records.size(), sent ? 1u : 0u) << i;
            if (!sent) continue;
            const uint16_t value = kTestPageRequests[i].value;
            EXPECT_EQ(target.records[0].code(), kTestPageRequests[i].code) << i;
            const NotifyRecord& rec = target.records[0];
            EXPECT_EQ(std::vector<uint8_t>(rec.payload(), rec.payload() + rec.payload_size()),
                      (std::vector<uint8_t>{static_cast<uint8_t>(value),
                                            static_cast<uint8_t>(value >> 8)}))
                << i;
        }
    }
    EXPECT_EQ(formats, 1u);
    target.records.clear();
    model.TestPageRequest(kTestPageRequests.size());
    EXPECT_TRUE(target.records.empty());
    EXPECT_FALSE(PicturePageModel::IsTestPageFormat(kTestPageRequests.size()));
}

// A format in the middle of a download or a firmware update would wipe what is being written
// while the transfer reports success: both format controls are off, and a press that reaches
// the model all the same (automation can send one) asks nothing and sends nothing.
TEST_F(PageModel, FormatDuringATransferAsksNothingAndSendsNothing) {
    size_t testPageFormat = kTestPageRequests.size();
    for (size_t i = 0; i < kTestPageRequests.size(); ++i)
        if (PicturePageModel::IsTestPageFormat(i)) testPageFormat = i;
    const struct {
        const char* what;
        std::function<void()> press;
    } presses[] = {
        {"reset", [&] { model.Format(); }},
        {"the test page's format", [&] { model.TestPageRequest(testPageFormat); }},
    };
    for (uint8_t kind : {kTransferPicture, kTransferFirmware}) {
        for (const auto& p : presses) {
            target.records.clear();
            view.questions.clear();
            view.answers = {true};
            model.OnTransferQueued(kind);
            EXPECT_FALSE(view.Enabled(PageControl::Format)) << p.what;
            p.press();
            EXPECT_TRUE(view.questions.empty()) << p.what;
            EXPECT_TRUE(target.records.empty()) << p.what;
            model.OnTransferEnded({kind, TransferOutcome::Ok, 0});
            EXPECT_TRUE(view.Enabled(PageControl::Format)) << p.what;
            // Once it has ended, the press asks again.
            p.press();
            EXPECT_EQ(view.questions.size(), 1u) << p.what;
            EXPECT_EQ(target.of(CMY_MESSAGE_102).size(), 1u) << p.what;
        }
    }
}

// A transfer that begins while the question is open (its message loop serves the window) wins:
// a Yes given afterwards sends nothing.
TEST_F(PageModel, FormatAnsweredAfterATransferBeganSendsNothing) {
    struct StartingView : RecordingPageView {
        PicturePageModel* model = nullptr;
        bool AskYesNo(const std::string& question) override {
            model->OnTransferQueued(kTransferFirmware);
            return RecordingPageView::AskYesNo(question);
        }
    } starting;
    PicturePageModel asking(starting);
    starting.model = &asking;
    asking.m_hMainWnd = handle;
    starting.answers = {true};
    asking.Format();
    EXPECT_EQ(starting.questions.size(), 1u);
    EXPECT_TRUE(target.records.empty());
}

// Pane 1 says why a download failed; a picture asked for with no link up gets the words every
// other request without a link gets.
TEST_F(PageModel, FailedDownloadSaysWhyInPaneOne) {
    const struct {
        LinkState link;
        TransferOutcome outcome;
        const char* why;
    } cases[] = {
        {{true, false}, TransferOutcome::NoReply, "no reply"},
        {{false, true}, TransferOutcome::NoReply, "no reply"},
        {{false, false}, TransferOutcome::NoReply, "not sent: no device"},
        {{true, false}, TransferOutcome::DeviceFailed, "device error"},
        {{true, false}, TransferOutcome::Refused, "refused by device"},
        {{true, false}, TransferOutcome::FileUnusable, "file unusable"},
        {{true, false}, TransferOutcome::Stopped, "closing"},
    };
    for (const auto& c : cases) {
        model.OnLinkChanged(c.link);
        model.OnTransferQueued(kTransferPicture);
        model.SetPaneText(kStatusPaneTransfer, text(Text::PictureFail));
        model.OnTransferEnded({kTransferPicture, c.outcome, 1});
        EXPECT_EQ(view.panes[kStatusPaneWhy], c.why);
    }
    view.RunPending();
}

// A device of ours present but refusing this user is named in pane 0 when no link is up, and
// the system's fix, where it has one, is offered once; with a link up pane 0 keeps the link's
// text.
TEST_F(PageModel, RefusedDeviceIsNamedOnlyWhenNoLinkIsUp) {
    test::RefusingHidBackend backend(true, "Permission denied");
    set_hid_backend(&backend);
    ASSERT_EQ(backend.Open("/dev/hidraw7", HidAccess::Write).handle, nullptr);
    const struct {
        LinkState link;
        bool named;
    } cases[] = {{{false, false}, true},
                 {{true, false}, false},
                 {{false, true}, false},
                 {{false, false}, true}};
    for (const auto& c : cases) {
        model.SetPaneText(kStatusPaneLink, "link text");
        model.OnLinkChanged(c.link);
        view.RunPending();
        EXPECT_EQ(view.panes[kStatusPaneLink], c.named ? "device: no permission" : "link text");
    }
    const std::optional<DeviceAccessFix> fix = device_access_fix();
    ASSERT_EQ(view.accessOffers.size(), fix ? 1u : 0u);
    if (fix) {
        EXPECT_EQ(view.accessOffers[0].first, access_fix_title(Language::kEnglish));
        EXPECT_EQ(view.accessOffers[0].second,
                  access_fix_words(*fix, "/dev/hidraw7", "Permission denied", Language::kEnglish));
    }
    use_system_hid_backend();
}

// The animation's frames reach the view on the UI thread only, and what they show is the
// canvas as it is then: a frame drawn before a JPEG replaced the GIF never covers the JPEG.
TEST_F(PageModel, AnimationFramesAreShownOnTheUiThreadAsTheCanvasIsThen) {
    ASSERT_TRUE(model.OpenPicture(testdata_path(kAnimation)));
    ASSERT_TRUE(poll_until([&] { return view.LaterPending() > 0; }, 5s));
    const size_t shown = view.frames.size();
    view.RunPending();
    EXPECT_EQ(view.frames.size(), shown + 1);
    EXPECT_TRUE(model.AnimationRunning());
    // A frame on its way when the JPEG comes.
    ASSERT_TRUE(poll_until([&] { return view.LaterPending() > 0; }, 5s));
    ASSERT_TRUE(model.OpenPicture(testdata_path(kPhoto)));
    EXPECT_FALSE(model.AnimationRunning());
    view.RunPending();
    EXPECT_EQ(view.frames.back().pixels, decoded(kPhoto).pixels);
}

TEST_F(PageModel, RefusedPictureLeavesTheAnimationPlaying) {
    ASSERT_TRUE(model.OpenPicture(testdata_path(kAnimation)));
    for (const char* bad : {kProgressive, "gif/corrupt/wuffs_no_frames.gif"}) {
        EXPECT_FALSE(model.OpenPicture(testdata_path(bad))) << bad;
        EXPECT_TRUE(model.AnimationRunning()) << bad;
        view.RunPending();
        EXPECT_TRUE(poll_until([&] { return view.LaterPending() > 0; }, 5s)) << bad;
    }
    EXPECT_EQ(JpgBin(), test::read_file_bytes(testdata_path(kAnimation)));
}

// Over the real hub with no device: what the presses lead to when nothing can leave, and that
// a command that leaves once the device is back says so.
struct PageOverHub : ::testing::Test {
    test::TempDir folder{"page-hub"};
    std::filesystem::path previous = std::filesystem::current_path();
    UiLoop loop;
    RecordingPageView view;
    PicturePageModel model{view};
    std::unique_ptr<CorveloHub> hub;

    void SetUp() override {
        std::filesystem::current_path(path_from_utf8(folder.path("")));
        use_virtual_hid_backend();
        hub = std::make_unique<CorveloHub>(model);
        model.m_hMainWnd = hub->MainWindow();
        model.Show();
        hub->Start(HubOptions{.enableHid = true, .watchDevices = false});
    }
    void TearDown() override {
        hub->Stop();
        hub.reset();
        use_system_hid_backend();
        std::filesystem::current_path(previous);
    }
};

TEST_F(PageOverHub, RequestsWithoutADeviceAllSayNotSent) {
    model.SyncTime();
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "not sent: no device");
    view.panes[kStatusPaneTransfer].clear();
    const std::vector<uint8_t> path = utf8_to_utf16le(folder.path("update.img"));
    notify_main_window(hub->MainWindow(), CMY_MESSAGE_2, path.data(),
                       static_cast<uint16_t>(path.size()));
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "not sent: no device");
    EXPECT_FALSE(model.Busy());

    folder.write("jpg.bin", std::vector<uint8_t>(300, 7));
    model.SendPicture();
    EXPECT_TRUE(model.Busy());
    ASSERT_TRUE(loop.RunUntil([&] { return !model.Busy(); }, 60s));
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "dwonload picture fail");
    EXPECT_EQ(view.panes[kStatusPaneWhy], "not sent: no device");
    EXPECT_TRUE(view.AllEnabled(true));
}

// A "not sent" stays only until a command really leaves: with the device back, the next press
// says that it left.
TEST_F(PageOverHub, CommandThatLeavesAfterTheDeviceCameBackSaysSo) {
    model.PictureOrTime();
    ASSERT_EQ(view.panes[kStatusPaneTransfer], "not sent: no device");
    auto device = sim::attach_simulated_device();
    ASSERT_TRUE(loop.RunUntil([&] { return model.Link().hidConnected; }, 5s));
    model.PictureOrTime();
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "sent: picture or time");
    hub->Stop();
}
