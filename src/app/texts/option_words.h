// What is wrong with a picture option as the user typed it (orvelo-cli's convert), in either
// language. The options themselves and their own words ("stretch", "RRGGBB") are in
// picture/picture_fit.h.
#pragma once

#include <string>
#include <string_view>

#include "app/texts/text_table.h"

namespace orvelo {

enum class OptionProblem : uint8_t {
    kNeedsValue,     // the option came last, without its value
    kBadFit,         // not stretch, crop or fit
    kBadBackground,  // not six hexadecimal digits
    kBadCropAt,      // not two numbers X,Y that are not negative
};

// One sentence naming the option and the value that was given.
std::string option_problem_words(OptionProblem problem, std::string_view option,
                                 std::string_view value, Language language);

}  // namespace orvelo
