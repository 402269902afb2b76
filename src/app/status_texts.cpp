/*
 * Chooses each text from one two-language table and reads the flag anew on each call, so a text
 * already handed out keeps its language when the flag changes.
 */
#include "app/status_texts.h"

#include <cstdio>

#include "platform/process_flags.h"

namespace orvelo {

namespace {

struct Pair {
    const char* chinese;
    const char* english;
};

// Indexed by Text; the English texts are the device tool's own and kept as they stand.
constexpr Pair kTexts[] = {
    {"未打开串口", "port is close"},
    {"已打开串口", "port is open"},
    {"打开串口出错", "port error"},
    {"串口已关闭", "port is close"},
    {"设备已连接", "device is connect"},
    {"设备未连接", "device is disconnect"},
    {"下载固件中....", "update...."},
    {"下载固件中....%02d%%", "update....%02d%%"},
    {"下载固件成功,CPU重启升级中", "update ok ,CPU is reset"},
    {"下载固件失败", "update fail"},
    {"下载图片中....", "dwonload picture...."},
    {"下载图片中....%02d%%", "dwonload picture....%02d%%"},
    {"下载图片成功", "dwonload picture ok"},
    {"下载图片失败", "dwonload picture fail"},
    {"升级固件", "updata"},
    {"图片", "PIC"},
};

const char* pick(Text id) {
    // The enum value is the row number, so the rows of kTexts and the values of Text must keep the
    // same order and count.
    const Pair& p = kTexts[static_cast<int>(id)];
    return g_isChinese.load() != 0 ? p.chinese : p.english;
}

}  // namespace

std::string text(Text id) {
    return pick(id);
}

std::string text(Text id, int percent) {
    char out[96];
    // The table's text is the format here: 7 gives "update....07%", and a text without %02d
    // ignores the number.
    std::snprintf(out, sizeof out, pick(id), percent);
    return out;
}

}  // namespace orvelo
