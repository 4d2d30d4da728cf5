// What the PC keyboard gives for a key pressed with Alt, Ctrl or Super held,
// for every backend. A backend names the key by the letter or digit it bears
// on a US keyboard, that is by its place, whatever layout is in use: the
// PC's scan codes go by place.
#pragma once

#include <string>
#include <string_view>

struct HeldModifiers {
    bool alt = false;
    bool ctrl = false;
    bool super = false;  // the desktop's key, which the PC did not have
};

// The code that follows character 0 for Alt with the key: Alt+Q 16, Alt+R 19,
// Alt+1 120 up to Alt+0 129; 0 for a key that bears no letter or digit.
int alt_scan_code(char key);

// Alt alone with a letter or digit is an extended key ("\0" and its code);
// every other combination gives nothing ("").
std::string modified_key(char key, HeldModifiers held);

// Whether `typed`, what the layout made of a key with right Alt held, is a
// character of its own (AltGr: "@", "\") rather than the key's `plain`
// character, which Alt leaves as it is.
bool typed_with_alt_gr(char32_t plain, std::string_view typed);
