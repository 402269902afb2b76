/*
 * Words a mistake in an option as one sentence in the language asked for: the problem picks a row
 * of the table, and fill_in puts the option and its value where that row's marks stand.
 */
#include "app/texts/option_words.h"

#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

enum class OptionText { kNeedsValue, kBadFit, kBadBackground, kBadCropAt, kCount };

// {0} the option, {1} the value given.
constexpr auto kOptionTexts = text_table<OptionText>({
    {"{0} needs a value", "{0} 需要一个值"},
    {"{0} takes stretch, crop or fit, not '{1}'", "{0} 只接受 stretch、crop 或 fit，不接受“{1}”"},
    {"{0} takes a colour as six hexadecimal digits RRGGBB (000000 is black, FFFFFF white), "
     "not '{1}'",
     "{0} 需要六位十六进制颜色 RRGGBB（000000 为黑色，FFFFFF 为白色），不接受“{1}”"},
    {"{0} takes the crop's centre as X,Y in pixels of the picture (such as 800,600), not '{1}'",
     "{0} 需要以图片像素表示的裁剪中心 X,Y（例如 800,600），不接受“{1}”"},
});

OptionText text_of(OptionProblem problem) {
    switch (problem) {
        case OptionProblem::kBadFit:
            return OptionText::kBadFit;
        case OptionProblem::kBadBackground:
            return OptionText::kBadBackground;
        case OptionProblem::kBadCropAt:
            return OptionText::kBadCropAt;
        // Leaves the switch for the return below it, which also answers a value outside the four
        // enumerators, so every path gives a text.
        case OptionProblem::kNeedsValue:
            break;
    }
    return OptionText::kNeedsValue;
}

}  // namespace

std::string option_problem_words(OptionProblem problem, std::string_view option,
                                 std::string_view value, Language language) {
    // A text without {1}, such as the one for a missing value, simply ignores `value`.
    return fill_in(kOptionTexts(text_of(problem), language), {option, value});
}

}  // namespace orvelo
