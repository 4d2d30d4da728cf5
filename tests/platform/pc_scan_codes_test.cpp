/*
 * Checks how a key pressed with modifiers becomes text for the game. Alt alone with a letter or
 * digit gives an extended key, a zero character followed by a scan code, and the other
 * combinations tried give an empty string. A last test covers the neighbouring question of whether
 * text typed with AltGr is a character of the layout's own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/input/pc_scan_codes.h"

namespace {

TEST(PcScanCodesTest, AltWithALetterOrDigitIsItsExtendedKey) {
    struct Case { char key; int code; };
    // Both ends of every row of the PC keyboard, and the keys the game uses.
    const Case cases[] = {
        {'q', 16}, {'p', 25}, {'a', 30}, {'l', 38}, {'z', 44}, {'m', 50},
        {'r', 19}, {'g', 34}, {'b', 48}, {'w', 17}, {'n', 49}, {'Q', 16}, {'R', 19},
        {'1', 120}, {'9', 128}, {'0', 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key));
        EXPECT_EQ(alt_scan_code(c.key), c.code);
        // The expected text is built from a character list because a string literal would end at
        // the zero character. The cast is needed for codes such as 128 for '9', which do not fit a
        // signed char.
        EXPECT_EQ(modified_key(c.key, {.alt = true}), (std::string{'\0', static_cast<char>(c.code)}));
    }
}

TEST(PcScanCodesTest, NoAltCodeIsOneAScreenKnows) {
    // The screens look at the codes of the cursor keys: up, left, right, down.
    const std::set<int> known = {72, 75, 77, 80};
    std::set<int> codes;
    for (char key : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) {
        const int code = alt_scan_code(key);
        EXPECT_GT(code, 0) << key;
        EXPECT_FALSE(known.count(code)) << key;
        codes.insert(code);
    }
    // 26 letters and 10 digits make 36 keys, so a smaller set would mean that two of them share a
    // code.
    EXPECT_EQ(codes.size(), 36u);
}

// Alt held together with Ctrl or Super counts as another combination too, and '\0' stands for a
// key that is neither letter nor digit.
TEST(PcScanCodesTest, OtherCombinationsGiveNothing) {
    struct Case { const char* what; char key; HeldModifiers held; };
    const Case cases[] = {
        {"Ctrl+R", 'r', {.ctrl = true}},
        {"Ctrl+1", '1', {.ctrl = true}},
        {"Super+R", 'r', {.super = true}},
        {"Super+Q", 'q', {.super = true}},
        {"Ctrl+Alt+R", 'r', {.alt = true, .ctrl = true}},
        {"Super+Alt+Q", 'q', {.alt = true, .super = true}},
        {"Alt with a key of no letter or digit", '\0', {.alt = true}},
        {"Alt+=", '=', {.alt = true}},
    };
    for (const Case& c : cases) EXPECT_EQ(modified_key(c.key, c.held), "") << c.what;
}

// Text counts as the layout's own when it differs from the plain key by more than case: 'R' from
// the R key does not count, '@' from the Q key does. Empty text does not count either.
TEST(PcScanCodesTest, AltGrTypesTheCharactersOfTheLayout) {
    struct Case { const char* what; char32_t plain; const char* typed; bool own; };
    const Case cases[] = {
        {"Alt+R on a US layout", U'r', "r", false},
        {"Shift+Alt+R", U'r', "R", false},
        {"Alt+1", U'1', "1", false},
        {"AltGr+Q on a German layout", U'q', "@", true},
        {"AltGr+8 on a French layout", U'_', "\\", true},
        {"AltGr on the German sharp s", U'\u00df', "\\", true},
        {"AltGr+E on a German layout", U'e', "\u20ac", true},
        {"no text", U'r', "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_with_alt_gr(c.plain, c.typed), c.own) << c.what;
}

}  // namespace
