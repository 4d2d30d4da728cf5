/*
 * Checks wrap_words against a table of texts and widths and the exact lines expected, from empty
 * input to a word that must be cut.
 */
#include <gtest/gtest.h>

#include "platform/screen/word_wrap.h"

namespace {

TEST(WordWrap, BreaksAtBlanksAndOnlyAWordLongerThanALine) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string_view text;
        std::size_t width;
        Lines lines;
    };
    // "one two" is seven characters long, so width 7 keeps it together and width 6 must split it.
    const Case cases[] = {
        {"", 10, {}},
        {"   ", 10, {}},
        {"one two three", 13, {"one two three"}},
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 6, {"one", "two", "three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"ab abcdefghij cd", 4, {"ab", "abcd", "efgh", "ij", "cd"}},
        {"a  b", 10, {"a  b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << '"' << c.text << '"';
}

}  // namespace
