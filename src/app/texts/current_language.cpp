/*
 * Turns the process flag into a Language: zero is English, other values Chinese.
 */
#include "app/texts/current_language.h"

#include "platform/process_flags.h"

namespace orvelo {

Language current_language() {
    return g_isChinese.load() != 0 ? Language::kChinese : Language::kEnglish;
}

}  // namespace orvelo
