#include "app/texts/choice_texts.h"

#include "app/texts/current_language.h"
#include "app/texts/text_table.h"

namespace orvelo {

namespace {

constexpr auto kTexts = text_table<ChoiceText>({
    {"fit:", "缩放："},
    {"how the picture fits the screen", "图片如何适配屏幕"},
    {"smooth", "平滑缩放"},
    {"fit to screen", "缩放到屏幕"},
    {"drag the picture to choose the part that shows", "拖动图片，选择显示的部分"},
    {"device", "设备"},
    {"the device's screen", "设备屏幕"},
    {"background colour", "背景颜色"},
});

// A row per mode in the order of FitMode: a mode without its row does not compile.
constexpr auto kFitWords = text_table<FitMode>({
    {"stretch", "拉伸"},
    {"crop", "裁剪"},
    {"fit", "完整显示"},
});

}  // namespace

std::string choice_text(ChoiceText id) {
    return choice_text(id, current_language());
}

std::string choice_text(ChoiceText id, Language language) {
    return std::string(kTexts(id, language));
}

std::string fit_mode_text(FitMode mode) {
    if (static_cast<size_t>(mode) >= kFitModeCount) return {};
    return std::string(kFitWords(mode, current_language()));
}

}  // namespace orvelo
