/*
 * Gives the status bar, menu and tab their texts in the language that is current at each call. Two
 * kinds of text take a detail: a percentage goes in through snprintf, words go in through fill_in.
 */
#include "app/texts/status_texts.h"

#include <cstdio>

#include "app/texts/current_language.h"
#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

// The English texts are the device tool's own and kept as they stand.
constexpr auto kTexts = text_table<Text>({
    {"port is close", "未打开串口"},
    {"port is open", "已打开串口"},
    {"port error", "打开串口出错"},
    {"port error: {0}", "打开串口出错：{0}"},
    {"port is close", "串口已关闭"},
    {"device is connect", "设备已连接"},
    {"device is disconnect", "设备未连接"},
    {"update....", "下载固件中...."},
    {"update....%02d%%", "下载固件中....%02d%%"},
    {"update ok ,CPU is reset", "下载固件成功,CPU重启升级中"},
    {"update fail", "下载固件失败"},
    {"dwonload picture....", "下载图片中...."},
    {"dwonload picture....%02d%%", "下载图片中....%02d%%"},
    {"dwonload picture ok", "下载图片成功"},
    {"dwonload picture fail", "下载图片失败"},
    {"updata", "升级固件"},
    {"PIC", "图片"},
});

}  // namespace

std::string text(Text id) {
    return std::string(kTexts(id, current_language()));
}

// The table's text is itself the format, so its row must hold a single %02d and write a percent
// sign as %%: 7 gives "update....07%" and 100 gives "update....100%".
std::string text(Text id, int percent) {
    const std::string format = text(id);
    // Counted in bytes of UTF-8 with the closing null; snprintf cuts off what does not fit.
    char out[96];
    std::snprintf(out, sizeof out, format.c_str(), percent);
    return out;
}

std::string text(Text id, const std::string& words) {
    return fill_in(kTexts(id, current_language()), {words});
}

}  // namespace orvelo
