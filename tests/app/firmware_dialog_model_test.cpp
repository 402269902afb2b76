// The firmware dialog's model: which files it takes and why it refuses the others, the path
// made absolute and measured as the request carries it, "send" with and without a file, and
// what the dialog shows and offers.
#include "app/firmware_dialog_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/record_codes.h"
#include "app/texts/firmware_texts.h"
#include "app/utf16.h"
#include "platform/file/file.h"
#include "platform/process_flags.h"
#include "support/recording_target.h"
#include "support/temp_dir.h"

using namespace orvelo;
namespace fs = std::filesystem;

namespace {

// The model in a working folder of its own, with a recording main window.
struct FirmwareModel : ::testing::Test {
    test::TempDir folder{"firmware-model"};
    fs::path previous = fs::current_path();
    test::RecordingTarget target;
    WindowHandle handle = register_window(&target);
    FirmwareDialogModel model;

    FirmwareModel() {
        fs::current_path(folder.folder());
        model.SetMainWindow(handle);
        model.Open();
    }
    ~FirmwareModel() override {
        unregister_window(handle);
        fs::current_path(previous);
        g_isChinese = 0;
    }
    // `relative` in the working folder, as the system names it.
    static std::string InFolder(const std::string& relative) {
        return path_to_utf8((fs::current_path() / path_from_utf8(relative)).make_preferred());
    }
    // The paths of the firmware requests sent, decoded from their records.
    std::vector<std::string> Sent() const {
        std::vector<std::string> paths;
        for (const NotifyRecord& rec : target.of(CMY_MESSAGE_2))
            paths.push_back(utf16le_to_utf8(rec.payload(), rec.payload_size() / 2));
        return paths;
    }
};

size_t utf16_units(const std::string& utf8) {
    return utf8_to_utf16le(utf8).size() / 2;
}

}  // namespace

TEST_F(FirmwareModel, FirmwareNamesAreTakenInAnyCaseOthersAreRefusedInWords) {
    const struct {
        const char* path;
        bool taken;
        const char* named;  // the name the note gives for a refused file
    } cases[] = {
        {"update.lin", true, ""},
        {"UPDATE.LIN", true, ""},
        {"Image.Img", true, ""},
        {"fw.txt.img", true, ""},
        {"kernel.linux/fw.img", true, ""},  // a dot in a folder is not the file's extension
        {"v1.2/v1.3/固件.lin", true, ""},
        {"notes.bin", false, "notes.bin"},
        {"fw.lin.txt", false, "fw.lin.txt"},
        {"noext", false, "noext"},
        {"update.lin/readme", false, "readme"},  // a folder named like firmware is not firmware
        {"固件.image", false, "固件.image"},
        {"update.li", false, "update.li"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FirmwareDialogModel fresh;
        const FirmwareChoice result = fresh.Choose(c.path);
        EXPECT_EQ(result, c.taken ? FirmwareChoice::kTaken : FirmwareChoice::kNotFirmware);
        EXPECT_EQ(fresh.ChosenPath(), c.taken ? InFolder(c.path) : "");
        EXPECT_EQ(fresh.Note(), c.taken ? "" : firmware_text(FirmwareText::NotFirmware, c.named));
        EXPECT_EQ(is_firmware_file_name(c.path), c.taken);
    }
    EXPECT_TRUE(target.records.empty());  // choosing sends nothing
}

TEST_F(FirmwareModel, ARefusedOrCancelledChoiceKeepsTheEarlierOne) {
    ASSERT_EQ(model.Choose("first.img"), FirmwareChoice::kTaken);
    EXPECT_EQ(model.Choose("notes.bin"), FirmwareChoice::kNotFirmware);
    EXPECT_EQ(model.ChosenPath(), InFolder("first.img"));
    EXPECT_NE(model.Note(), "");
    // Cancelling the file dialog changes nothing, not even the note.
    EXPECT_EQ(model.Choose(""), FirmwareChoice::kCancelled);
    EXPECT_EQ(model.ChosenPath(), InFolder("first.img"));
    EXPECT_EQ(model.Note(), firmware_text(FirmwareText::NotFirmware, "notes.bin"));
    // A good choice clears the note; the next opening clears one too.
    EXPECT_EQ(model.Choose("second.lin"), FirmwareChoice::kTaken);
    EXPECT_EQ(model.Note(), "");
    model.Choose("x.bin");
    model.Open();
    EXPECT_EQ(model.Note(), "");
    EXPECT_EQ(model.ChosenPath(), InFolder("second.lin"));
}

TEST_F(FirmwareModel, RelativePathsAreMadeAbsoluteAgainstTheCurrentFolder) {
    const std::string absolute = folder.path("固件 v2.img");
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"fw.lin", InFolder("fw.lin")},
        {"./fw.lin", InFolder("fw.lin")},
        {"sub/deeper/fw.img", InFolder("sub/deeper/fw.img")},
        {"子目录/固件.lin", InFolder("子目录/固件.lin")},
        {absolute, absolute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_EQ(model.Choose(c.given), FirmwareChoice::kTaken);
        EXPECT_EQ(model.ChosenPath(), c.expected);
        EXPECT_TRUE(path_from_utf8(model.ChosenPath()).is_absolute());
    }
}

// The request carries the path in UTF-16 in its 1000 payload bytes: 500 units, whatever the
// path's length in bytes or in characters. The path measured is the absolute one, so a short
// relative name in a deep folder is refused too.
TEST_F(FirmwareModel, PathsUpTo500Utf16UnitsAreTakenLongerOnesRefused) {
    const std::string prefix = InFolder("");  // the folder with its separator
    const size_t prefixUnits = utf16_units(prefix);
    ASSERT_LT(prefixUnits + 10, 500u);
    // A relative name for which folder + name is `total` units: `fill` as often as it fits
    // (each `width` units), then 'a' up to the length, then ".lin".
    auto name_of = [&](const std::string& fill, size_t width, size_t total) {
        std::string name;
        size_t units = prefixUnits + 4;
        while (units + width <= total) {
            name += fill;
            units += width;
        }
        name.append(total - units, 'a');
        return name + ".lin";
    };
    const struct {
        const char* what;
        std::string fill;
        size_t width;
        size_t total;
        bool taken;
    } cases[] = {
        {"ASCII at the limit", "a", 1, 500, true},
        {"ASCII one beyond", "a", 1, 501, false},
        {"Chinese at the limit (three bytes, one unit each)", "固", 1, 500, true},
        {"Chinese one beyond", "件", 1, 501, false},
        {"surrogate pairs at the limit (four bytes, two units each)", "\xF0\x9F\x98\x80", 2, 500,
         true},
        {"surrogate pairs one beyond", "\xF0\x9F\x98\x80", 2, 501, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FirmwareDialogModel fresh;
        ASSERT_EQ(fresh.Choose("earlier.img"), FirmwareChoice::kTaken);
        const std::string name = name_of(c.fill, c.width, c.total);
        ASSERT_EQ(utf16_units(InFolder(name)), c.total);
        ASSERT_LE(utf16_units(name), 500u);  // the name alone would fit
        const FirmwareChoice result = fresh.Choose(name);
        EXPECT_EQ(result, c.taken ? FirmwareChoice::kTaken : FirmwareChoice::kPathTooLong);
        EXPECT_EQ(fresh.ChosenPath(), c.taken ? InFolder(name) : InFolder("earlier.img"));
        EXPECT_EQ(fresh.Note(), c.taken ? "" : firmware_text(FirmwareText::PathTooLong));
    }
}

TEST_F(FirmwareModel, SendWithoutAFileSaysSoInTheNoteAndSendsNothing) {
    model.Send();
    EXPECT_TRUE(target.records.empty());
    EXPECT_EQ(model.Note(), firmware_text(FirmwareText::SendWithoutFile,
                                          firmware_text(FirmwareText::OpenFirmware)));
    EXPECT_NE(model.Note().find("\"open file\""), std::string::npos) << model.Note();
    g_isChinese = 1;
    model.Send();
    EXPECT_NE(model.Note().find("“打开固件”"), std::string::npos) << model.Note();
    EXPECT_TRUE(target.records.empty());
}

TEST_F(FirmwareModel, SendAfterAChoiceAsksForTheAbsolutePathInUtf16WithoutTerminator) {
    ASSERT_EQ(model.Choose("固件 ü/\xF0\x9F\x98\x80.lin"), FirmwareChoice::kTaken);
    model.Send();
    const std::vector<NotifyRecord> sent = target.of(CMY_MESSAGE_2);
    ASSERT_EQ(sent.size(), 1u);
    const std::string expected = InFolder("固件 ü/\xF0\x9F\x98\x80.lin");
    const std::vector<uint8_t> wide = utf8_to_utf16le(expected);
    EXPECT_EQ(std::vector<uint8_t>(sent[0].payload(), sent[0].payload() + sent[0].payload_size()),
              wide);
    EXPECT_EQ(Sent(), std::vector<std::string>{expected});
    EXPECT_EQ(model.Note(), "");
    EXPECT_EQ(target.records.size(), 1u);
}

TEST_F(FirmwareModel, SendIsOffWhileATransferRunsAndSendsNothingThen) {
    model.Choose("update.img");
    model.SetSendEnabled(false);
    EXPECT_FALSE(model.IsEnabled(FirmwareControl::SendFirmware));
    model.Send();
    EXPECT_TRUE(target.records.empty());
    model.SetSendEnabled(true);
    model.Send();
    EXPECT_EQ(Sent(), std::vector<std::string>{InFolder("update.img")});
}

TEST_F(FirmwareModel, ThePortHalfIsShownButNotOfferedTheFirmwareHalfIs) {
    const struct {
        FirmwareControl control;
        bool whileIdle;
        bool whileBusy;
    } cases[] = {
        {FirmwareControl::PortList, false, false},    {FirmwareControl::OpenPort, false, false},
        {FirmwareControl::ClosePort, false, false},   {FirmwareControl::OpenFirmware, true, true},
        {FirmwareControl::SendFirmware, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.control));
        model.SetSendEnabled(true);
        EXPECT_EQ(model.IsEnabled(c.control), c.whileIdle);
        model.SetSendEnabled(false);
        EXPECT_EQ(model.IsEnabled(c.control), c.whileBusy);
    }
}

TEST_F(FirmwareModel, TextsFollowTheLanguage) {
    const struct {
        uint32_t chinese;
        FirmwareDialogTexts texts;
        const char* noFile;
    } cases[] = {
        {0, {"updata", "port", "open file", "send"}, "no firmware file chosen"},
        {1, {"升级固件", "串口", "打开固件", "升级固件"}, "未选择固件文件"},
    };
    for (const auto& c : cases) {
        g_isChinese = c.chinese;
        const FirmwareDialogTexts texts = model.Texts();
        EXPECT_EQ(texts.title, c.texts.title);
        EXPECT_EQ(texts.portGroup, c.texts.portGroup);
        EXPECT_EQ(texts.openFirmware, c.texts.openFirmware);
        EXPECT_EQ(texts.sendFirmware, c.texts.sendFirmware);
        EXPECT_EQ(model.ChosenFileLine(), c.noFile);
        EXPECT_EQ(model.ChosenFileName(), c.noFile);
    }
    g_isChinese = 0;
    model.Choose("sub/固件.img");
    EXPECT_EQ(model.ChosenFileLine(), InFolder("sub/固件.img"));
    EXPECT_EQ(model.ChosenFileName(), "固件.img");
}

TEST_F(FirmwareModel, PortNamesAndThePortButtonsRecords) {
    model.SetPortNames({"ttyUSB0 (CP2102)", "ttyACM0"});
    EXPECT_EQ(model.PortNames(), (std::vector<std::string>{"ttyUSB0 (CP2102)", "ttyACM0"}));
    model.OpenPort(1);
    model.OpenPort(-1);  // an empty box: beyond any port
    model.ClosePort();
    ASSERT_EQ(target.records.size(), 3u);
    const struct {
        uint32_t code;
        uint8_t byte;
    } expected[] = {{CMY_MESSAGE_0, 1}, {CMY_MESSAGE_0, 255}, {CMY_MESSAGE_1, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(target.records[i].code(), expected[i].code) << i;
        ASSERT_EQ(target.records[i].payload_size(), 1u) << i;
        EXPECT_EQ(target.records[i].payload()[0], expected[i].byte) << i;
    }
}
