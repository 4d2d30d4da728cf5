// Text broken into lines of a number of character cells: the fatal report
// on the screen and a watched replay's note over it wrap alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Lines of at most `width` characters, broken at blanks where a word fits;
// only a word longer than a whole line is broken. No line for a text with
// nothing in it.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);
