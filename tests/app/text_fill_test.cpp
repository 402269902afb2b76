// The details of a message put into a text: each mark once, in the order the language wants,
// and whatever the details themselves hold left as it is.
#include "app/texts/text_fill.h"

#include <gtest/gtest.h>

using namespace orvelo;

TEST(TextFill, EachMarkTakesItsValueInOnePass) {
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"cannot write '{0}': {1}", "cannot write 'a{1}b': No space"},
        {"无法在{1}中写入“{0}”", "无法在No space中写入“a{1}b”"},
        {"{0}{0}", "a{1}ba{1}b"},
        {"no marks at all", "no marks at all"},
        {"{2} has no value, {x} is no mark, { and {1",
         "{2} has no value, {x} is no mark, { and {1"},
        {"ends in a brace {", "ends in a brace {"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fill_in(c.pattern, {"a{1}b", "No space"}), c.expected) << c.pattern;
}
