/*
 * Looks up the browser page's words in one fixed table of English and Chinese pairs and returns
 * the chosen one as a string of its own.
 */
#include "app/texts/web_texts.h"

namespace orvelo {

namespace {

// Rows carry no id: they stand in the order of WebText's enumerators, English before Chinese, so a
// new text goes in at its enumerator's position.
constexpr auto kTexts = text_table<WebText>({
    {"picture", "图片"},
    {"language", "语言"},
    {"Yes", "是"},
    {"No", "否"},
    {"OK", "确定"},
    {"close", "关闭"},
    {"connect the device", "连接设备"},
    {"connect a serial port", "连接串口"},
    {"try without a device", "无设备试用"},
    {"This browser cannot reach USB devices (no WebHID): to connect the device, open the page in "
     "a Chromium-based browser such as Chrome or Edge on a computer.",
     "此浏览器无法访问 USB 设备（不支持 WebHID）：要连接设备，请在电脑上用 Chrome、Edge 等 "
     "Chromium 内核浏览器打开本页。"},
    {"This browser has no serial ports (no Web Serial): open the page in a Chromium-based browser "
     "such as Chrome or Edge on a computer.",
     "此浏览器不支持串口（没有 Web Serial）：请在电脑上用 Chrome、Edge 等 Chromium "
     "内核浏览器打开本页。"},
});

}  // namespace

std::string web_text(WebText id, Language language) {
    return std::string(kTexts(id, language));
}

}  // namespace orvelo
