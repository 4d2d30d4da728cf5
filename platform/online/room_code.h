// Room codes: three consonant-vowel syllables ("KOBARI") from letters that
// do not sound alike, easy to read aloud; and the addresses players type,
// ws://HOST:PORT and ws://HOST:PORT/CODE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace online {

constexpr std::string_view kCodeConsonants = "BDFGHKLMNPRSTVZ";
constexpr std::string_view kCodeVowels = "AEIOU";
constexpr int kCodeSyllables = 3;

// splitmix64: the one random source of the online core, seeded by its owner.
std::uint64_t next_random(std::uint64_t& state);

// A fresh code (upper case); uniqueness is the caller's (it retries).
std::string random_room_code(std::uint64_t& random);

// The code in upper case, or empty when `text` is not a code in any case.
std::string normal_room_code(std::string_view text);

struct RoomAddress {
    std::string host;
    std::uint16_t port = 8000;
    std::string code;  // upper case; empty for ws://HOST:PORT
};

// ws://HOST[:PORT][/CODE]; HOST a name, an IPv4 address or [IPv6]. Says what
// is wrong in `why` when it is not one.
bool parse_room_address(std::string_view text, RoomAddress& address, std::string& why);

}  // namespace online
