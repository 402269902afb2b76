/*
 * Builds the message from left to right, copying the text between marks and putting a value in
 * place of each mark that has one.
 */
#include "app/texts/text_fill.h"

namespace orvelo {

std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size() + 64);
    size_t at = 0;
    for (size_t open = pattern.find('{'); open != std::string_view::npos;
         open = pattern.find('{', at)) {
        const bool mark = open + 2 < pattern.size() && pattern[open + 2] == '}' &&
                          pattern[open + 1] >= '0' && pattern[open + 1] <= '9';
        // A brace that opens no mark gets an index past the values, so it shares the branch for a
        // mark without a value.
        const size_t index = mark ? static_cast<size_t>(pattern[open + 1] - '0') : values.size();
        if (index >= values.size()) {
            // Copies up to and including the brace and searches on from the next character, so
            // "{{0}" with the value x gives "{x".
            out.append(pattern.substr(at, open + 1 - at));
            at = open + 1;
            continue;
        }
        out.append(pattern.substr(at, open - at));
        out.append(values.begin()[index]);
        at = open + 3;
    }
    out.append(pattern.substr(at));
    return out;
}

}  // namespace orvelo
