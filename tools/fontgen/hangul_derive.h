// Derivation of the component glyph sets of hangul.fnt from 11,172 precomposed syllables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/text/hangul.h"
#include "tools/fontgen/bitmap16.h"

inline constexpr int SYLLABLE_COUNT = 11172;
inline constexpr int LEADS = 19, VOWELS = 21, TAILS = 28;  // Unicode's jamo counts, tail 0 = none

// The syllable pictures in Unicode order: syllable (l, v, t) is number (l × 21 + v) × 28 + t.
using Syllables = std::vector<Bitmap16>;

inline int syllable_number(int lead, int vowel, int tail) {
    return (lead * VOWELS + vowel) * TAILS + tail;
}

// The glyph sets by component index (index 0 stays blank).
struct HangulFont {
    std::array<std::array<Bitmap16, HANGUL_INITIALS_PER_SET>, HANGUL_INITIAL_SETS> initials{};
    std::array<std::array<Bitmap16, HANGUL_MEDIALS_PER_SET>, HANGUL_MEDIAL_SETS> medials{};
    std::array<std::array<Bitmap16, HANGUL_FINALS_PER_SET>, HANGUL_FINAL_SETS> finals{};
};

HangulFont derive_hangul_font(const Syllables& syllables);

// The syllable (l, v, t) composed from the sets as the library composes it.
Bitmap16 compose(const HangulFont& font, int lead, int vowel, int tail);

// How well the sets give the syllables back.
struct FontFigures {
    int open_exact = 0;  // syllables without a final that recompose exactly
    int open_total = 0;
    int all_exact = 0;
    double mean = 0;  // differing pixels per syllable, over all of them
    int median = 0;
    int p95 = 0;
    int worst = 0;
};
FontFigures measure(const HangulFont& font, const Syllables& syllables);

// The HANGUL_FONT_BYTES bytes of hangul.fnt: initials, medials, finals, each set after set.
std::vector<uint8_t> hangul_file_bytes(const HangulFont& font);
