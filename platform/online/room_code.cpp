#include "platform/online/room_code.h"

#include <charconv>

namespace online {

std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string random_room_code(std::uint64_t& random) {
    std::string code;
    for (int i = 0; i < kCodeSyllables; ++i) {
        // One draw gives both letters. For r = 2^32 + 17 the remainder by 15 is 3, G, and the
        // upper half is 1, E, so the syllable is GE.
        const std::uint64_t r = next_random(random);
        code += kCodeConsonants[r % kCodeConsonants.size()];
        code += kCodeVowels[(r >> 32) % kCodeVowels.size()];
    }
    return code;
}

std::string normal_room_code(std::string_view text) {
    if (text.size() != 2 * kCodeSyllables) return {};
    std::string code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Even places must hold consonants and odd ones vowels: "kobari" passes as KOBARI,
        // "okbari" fails at its first letter.
        const std::string_view letters = i % 2 == 0 ? kCodeConsonants : kCodeVowels;
        if (letters.find(c) == std::string_view::npos) return {};
        code += c;
    }
    return code;
}

bool parse_room_address(std::string_view text, RoomAddress& address, std::string& why) {
    constexpr std::string_view scheme = "ws://";
    // Port 8000 and an empty code stand unless the text gives others. After a failure the address
    // may be partly filled.
    address = {};
    if (text.substr(0, scheme.size()) != scheme) {
        why = "the address does not start with ws://";
        return false;
    }
    text.remove_prefix(scheme.size());
    const std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
    std::string_view port;
    bool has_port = false;
    // Brackets keep an IPv6 address's own colons apart from the port's: [::1]:9000 gives host ::1
    // and port 9000.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            why = "the address's [ has no ]";
            return false;
        }
        address.host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            why = "the address has something after ] that is not a port";
            return false;
        }
        has_port = !after.empty();
        if (has_port) port = after.substr(1);
    } else {
        const std::size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        has_port = colon != std::string_view::npos;
        if (has_port) port = authority.substr(colon + 1);
    }
    if (address.host.empty()) {
        why = "the address names no host";
        return false;
    }
    for (const char c : address.host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '_';
        if (!ok) {
            why = "the address's host has a character a host name cannot have";
            return false;
        }
    }
    if (has_port) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first non-digit, so the end check is what refuses "80x". The
        // range check must come before the narrowing to 16 bits.
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535) {
            why = "the address's port is not a number from 1 to 65535";
            return false;
        }
        address.port = static_cast<std::uint16_t>(value);
    }
    // A bare trailing slash counts as no code.
    if (!path.empty()) {
        address.code = normal_room_code(path);
        if (address.code.empty()) {
            why = std::string("'").append(path).append("' is not a room code (six letters such as KOBARI)");
            return false;
        }
    }
    return true;
}

}  // namespace online
