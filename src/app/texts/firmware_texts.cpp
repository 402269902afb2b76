/*
 * Looks up the dialog's texts by FirmwareText and returns them as new strings, in the language
 * current at the call.
 */
#include "app/texts/firmware_texts.h"

#include "app/texts/current_language.h"
#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

// Rows follow FirmwareText's order. The last four say the same in both columns, so the language
// does not change them.
constexpr auto kTexts = text_table<FirmwareText>({
    {"port", "串口"},
    {"open file", "打开固件"},
    {"send", "升级固件"},
    {"no firmware file chosen", "未选择固件文件"},
    {"\"{0}\" is not a firmware file: choose a file named *.lin or *.img",
     "“{0}”不是固件文件：请选择 *.lin 或 *.img 文件"},
    {"the path is longer than 500 characters and cannot be sent; move the file to a shorter path",
     "路径超过 500 个字符，无法发送；请把文件移到路径较短的文件夹"},
    {"not sent: choose a firmware file with \"{0}\" first", "未发送：请先用“{0}”选择固件文件"},
    {"串口:", "串口:"},
    {"打开串口", "打开串口"},
    {"关闭串口", "关闭串口"},
    {"升级固件", "升级固件"},
});

}  // namespace

std::string firmware_text(FirmwareText id) {
    return std::string(kTexts(id, current_language()));
}

// NotFirmware with "a.txt" gives in English: "a.txt" is not a firmware file: choose a file named
// *.lin or *.img.
std::string firmware_text(FirmwareText id, const std::string& words) {
    return fill_in(kTexts(id, current_language()), {words});
}

}  // namespace orvelo
