#include "app/texts/window_texts.h"

#include "app/texts/current_language.h"
#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

constexpr auto kTexts = text_table<WindowText>({
    {"关于 orvelo(&A)...", "关于 orvelo(&A)..."},
    {"orvelo, version {0}", "orvelo，版本 {0}"},
    {"Free software under the MIT licence.", "本程序是自由软件，以 MIT 许可证发布。"},
    {"icons", "图标测试"},
    // The filters keep the one form users of the device know, in both languages.
    {"图片文件(*.jpg;*.jpeg;*.gif)", "图片文件(*.jpg;*.jpeg;*.gif)"},
    {"Area(*.lin;*.img)", "Area(*.lin;*.img)"},
});

}  // namespace

std::string window_text(WindowText id) {
    return std::string(kTexts(id, current_language()));
}

std::string window_text(WindowText id, const std::string& words) {
    return fill_in(kTexts(id, current_language()), {words});
}

}  // namespace orvelo
