/*
 * Holds the page texts as Chinese and English pairs and picks one side on each call, so a language
 * change shows only when a caller sets its text again.
 */
#include "gui/page_texts.h"

#include <iterator>

#include "platform/process_flags.h"

namespace orvelo::gui {

namespace {

struct Pair {
    const char* chinese;
    const char* english;
};

// Indexed by PageText. The first ten are the captions users of this device know; kept as
// they stand.
constexpr Pair kTexts[] = {
    {"设置为开机图片", "power on picture"},
    {"设置为轮播文件", "play loop picture"},
    {"打开图片", "open file"},
    {"发送图片", "send file"},
    {"同步时间", "sync time"},
    {"时间/图片", "picture or time"},
    {"格式化", "reset"},
    {"串口", "port"},
    {"打开固件", "open file"},
    {"升级固件", "send"},
    {"未选择固件文件", "no firmware file chosen"},
    {"路径超过 500 个字符，无法发送；请把文件移到路径较短的文件夹",
     "the path is longer than 500 characters and cannot be sent; move the file to a shorter path"},
    {"只能打开 JPEG（.jpg、.jpeg）或 GIF（.gif）图片",
     "only JPEG (.jpg, .jpeg) or GIF (.gif) pictures can be opened"},
    {"图片预览", "picture preview"},
};

// PreviewName must stay the last enumerator: its value 13 plus 1 matches the 14 rows. This checks
// the number of rows, not their order.
static_assert(std::size(kTexts) == static_cast<size_t>(PageText::PreviewName) + 1,
              "a text for every PageText");

}  // namespace

QString page_text(PageText id) {
    // The index is not range-checked, so id must be a declared PageText.
    const Pair& p = kTexts[static_cast<int>(id)];
    return QString::fromUtf8(g_isChinese.load() != 0 ? p.chinese : p.english);
}

}  // namespace orvelo::gui
