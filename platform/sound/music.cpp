/*
 * Reads a string of notes and commands from left to right and hands each note or pause to
 * schedule_tone. Reader holds the place in the text, Music the octave, length, tempo and
 * articulation that later notes inherit. Both live for one call, so a string starts from the
 * defaults; the foreground flag in machine::tones outlives it. An octave, length or tempo out of
 * range leaves the setting as it was, and unknown characters are passed over.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "platform/sound/tone_queue.h"

namespace {

constexpr double kPauseFrequency = 30000;
// Semitones of C..G above C, indexed by letter.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G

struct Reader {
    std::string_view text;
    std::size_t at = 0;

    char peek() const {
        return at < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[at]))) : '\0';
    }
    void skip_blanks() {
        while (at < text.size() && text[at] == ' ') ++at;
    }
    // A run of digits, or -1 when there is none. Saturates on long runs.
    long number() {
        skip_blanks();
        // -1 tells a missing number from a 0, which N0 and O0 need.
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return -1;
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            value = std::min(value * 10 + (text[at] - '0'), 1000000L);
            ++at;
        }
        return value;
    }
    int dots() {
        int count = 0;
        while (peek() == '.') ++at, ++count;
        return count;
    }
};

struct Music {
    int octave = 4;
    long length = 4;
    long tempo = 120;
    double sounding = 7.0 / 8.0;
};

double note_units(const Music& m, long length, int dots) {
    // A whole note lasts 240 / tempo seconds: length 4 at tempo 120 gives 0.5 s, one dot 0.75 s,
    // two dots 0.875 s.
    double units = static_cast<double>(kUnitsPerSecond) * 240.0 / (static_cast<double>(length) * m.tempo);
    double extra = units;
    for (int i = 0; i < dots; ++i) units += (extra /= 2);
    return units;
}

// Octave 4 has A at 1760 Hz; each octave down halves.
double note_frequency(int octave, int semitone) {
    // The semitone may be -1 (C-) or 12 (B+); the exponent carries it into the neighbouring octave
    // by itself.
    return 1760.0 * std::pow(2.0, octave - 4) * std::pow(2.0, (semitone - 9) / 12.0);
}

long length_or(long value, long fallback) { return value >= 1 && value <= 64 ? value : fallback; }

}  // namespace

void play_music(std::string_view notes) {
    Reader r{notes};
    Music m;
    while (r.at < notes.size()) {
        const char c = r.peek();
        // Moves on before anything is decided, so that each turn uses up at least one character.
        ++r.at;
        if (c >= 'A' && c <= 'G') {
            int semitone = kSemitone[c - 'A'];
            const char sign = r.peek();
            if (sign == '#' || sign == '+') ++semitone, ++r.at;
            else if (sign == '-') --semitone, ++r.at;
            const long length = length_or(r.number(), m.length);
            const int dots = r.dots();
            schedule_tone(note_frequency(m.octave, semitone), note_units(m, length, dots), m.sounding);
        } else if (c == 'N') {
            const long n = r.number();
            const int dots = r.dots();
            // N1 is the C of octave 0, twelve to the octave: N34 gives octave 2, semitone 9, which
            // is 440 Hz.
            if (n < 0 || n > 84) continue;
            if (n == 0) schedule_tone(kPauseFrequency, note_units(m, m.length, dots), 1.0);
            else schedule_tone(note_frequency(static_cast<int>((n - 1) / 12), static_cast<int>((n - 1) % 12)),
                               note_units(m, m.length, dots), m.sounding);
        } else if (c == 'P') {
            const long length = length_or(r.number(), m.length);
            schedule_tone(kPauseFrequency, note_units(m, length, r.dots()), 1.0);
        } else if (c == 'O') {
            const long n = r.number();
            if (n >= 0 && n <= 6) m.octave = static_cast<int>(n);
        } else if (c == 'L') {
            m.length = length_or(r.number(), m.length);
        } else if (c == 'T') {
            const long n = r.number();
            if (n >= 32 && n <= 255) m.tempo = n;
        } else if (c == '<') {
            m.octave = std::max(0, m.octave - 1);
        } else if (c == '>') {
            m.octave = std::min(6, m.octave + 1);
        } else if (c == 'M') {
            // The letter after M is used up only when it is a mode: in "MC" the C is then played
            // as a note.
            const char mode = r.peek();
            if (mode == 'F') machine::tones.foreground = true;
            else if (mode == 'B') machine::tones.foreground = false;
            else if (mode == 'N') m.sounding = 7.0 / 8.0;
            else if (mode == 'L') m.sounding = 1.0;
            else if (mode == 'S') m.sounding = 3.0 / 4.0;
            else continue;
            ++r.at;
        }
        // Anything else is skipped.
    }
}
