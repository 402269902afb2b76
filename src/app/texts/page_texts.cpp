/*
 * Gives the picture page its texts by looking up one constant table by id and language. The forms
 * without a language ask for the current one at each call, so a text already handed out does not
 * change when the language does.
 */
#include "app/texts/page_texts.h"

#include "app/texts/current_language.h"
#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

// Only the number of rows is checked against the enum, not their order: a new row must stand at
// its enumerator's place, or the texts after it shift.
constexpr auto kTexts = text_table<PageText>({
    {"power on picture", "设置为开机图片"},
    {"play loop picture", "设置为轮播文件"},
    {"open file", "打开图片"},
    {"send file", "发送图片"},
    {"sync time", "同步时间"},
    {"picture or time", "时间/图片"},
    {"reset", "格式化"},
    {"picture preview", "图片预览"},
    {"download progress", "下载进度"},
    {"picture not used: {0}", "图片未采用：{0}"},
    {"device error", "设备报错"},
    {"refused by device", "设备拒收"},
    {"no reply", "设备无应答"},
    {"file unusable", "文件不可用"},
    {"closing", "正在关闭"},
    {"not sent: no device", "未发送：设备未连接"},
    {"sent: sync time", "已发送：同步时间"},
    {"sent: picture or time", "已发送：时间/图片"},
    {"sent: reset", "已发送：格式化"},
    {"sent: status icons", "已发送：状态图标"},
    {"sent: battery state", "已发送：电池状态"},
    {"Format the device? Every picture stored on it will be deleted.",
     "要格式化设备吗？设备上保存的所有图片都会被删除。"},
    {"A firmware update is running; stopping it can leave the device unusable. Stop anyway?",
     "固件正在升级，中途停止可能导致设备无法使用。仍要停止吗？"},
    {"device: no permission", "设备无权限"},
});

}  // namespace

std::string page_text(PageText id) {
    return page_text(id, current_language());
}

std::string page_text(PageText id, Language language) {
    return std::string(kTexts(id, language));
}

// A text without {0} comes back unchanged and `words` is dropped.
std::string page_text(PageText id, const std::string& words) {
    return fill_in(kTexts(id, current_language()), {words});
}

}  // namespace orvelo
