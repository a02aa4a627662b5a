// Johab literals: Korean texts are written in the source as UTF-8 and stored as the Johab bytes
// the text routines draw, converted at compile time.
//
//   constexpr auto LABEL = johab("프로그램 끝내기");  // std::array<char, N>, zero-terminated
//   text_panel(..., johab("카운트:%d").data());
//
// Hangul syllables U+AC00-U+D7A3 become two bytes, ASCII stays as it is (the text routines draw
// every byte below 80h with the Latin font); anything else does not compile. Texts known only at
// run time are drawn from UTF-8 by draw_utf8_text (gfx/text/text.h), over the same reading and
// codes, with the jamo U+3131-U+3163 too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hangul.h"  // beside it, wherever the headers are installed

namespace johab_detail {

// The 5-bit field value that a component index comes from: the first value of the table that
// gives it, from 1 up (so a missing final gets the fill code 1).
constexpr uint16_t field_value(const uint8_t (&table)[32], int index) {
    for (uint16_t v = 1; v < 32; ++v) {
        if (table[v] == index) return v;
    }
    return 0;
}

// Not constexpr: calling it in a constant expression is the compile error for bad input.
void not_hangul_syllables_or_ascii();

}  // namespace johab_detail

// The Johab code of Unicode syllable U+AC00-U+D7A3; 0 for any other character.
constexpr uint16_t johab_syllable(char32_t syllable) {
    if (syllable < 0xAC00 || syllable > 0xD7A3) return 0;
    const int n = static_cast<int>(syllable - 0xAC00);
    const int lead = n / (21 * 28), vowel = n / 28 % 21, tail = n % 28;
    using johab_detail::field_value;
    return static_cast<uint16_t>(0x8000 | (field_value(INITIAL_INDEX, lead + 1) << 10) |
                                 (field_value(MEDIAL_INDEX, vowel + 1) << 5) |
                                 field_value(FINAL_INDEX, tail));
}

// The consonant jamo U+3131-U+314E in order: a positive value is the initial index it has, a
// negative one the final index of a consonant that is only ever a final (ㄳ ㄵ ㄶ ㄺ-ㅀ ㅄ).
inline constexpr int8_t JAMO_CONSONANT[30] = {1,   2,   -3,  3,   -5,  -6,  4,  5,  6,  -9,
                                              -10, -11, -12, -13, -14, -15, 7,  8,  9,  -18,
                                              10,  11,  12,  13,  14,  15,  16, 17, 18, 19};

// The Johab code of a Hangul syllable U+AC00-U+D7A3 or a modern jamo U+3131-U+3163 (a consonant
// as its initial, or its final with fill codes for the rest; a vowel as its medial); 0 for any
// other character.
constexpr uint16_t johab_of(char32_t c) {
    using johab_detail::field_value;
    constexpr uint16_t FILL_INITIAL = 1 << 10, FILL_MEDIAL = 2 << 5, FILL_FINAL = 1;
    if (c >= 0x3131 && c <= 0x314E) {
        const int k = JAMO_CONSONANT[c - 0x3131];
        if (k > 0) {
            return static_cast<uint16_t>(0x8000 | (field_value(INITIAL_INDEX, k) << 10) |
                                         FILL_MEDIAL | FILL_FINAL);
        }
        return static_cast<uint16_t>(0x8000 | FILL_INITIAL | FILL_MEDIAL |
                                     field_value(FINAL_INDEX, -k));
    }
    if (c >= 0x314F && c <= 0x3163) {
        const int medial = static_cast<int>(c - 0x314F) + 1;
        return static_cast<uint16_t>(0x8000 | FILL_INITIAL |
                                     (field_value(MEDIAL_INDEX, medial) << 5) | FILL_FINAL);
    }
    return johab_syllable(c);
}

// One character read from UTF-8: its code point, or UTF8_INVALID, and how many bytes it took.
inline constexpr char32_t UTF8_INVALID = 0xFFFFFFFF;
struct Utf8Char {
    char32_t code = UTF8_INVALID;
    int bytes = 1;
};

// Reads the character that starts at utf8[at] (at < utf8.size()). A malformed sequence (a stray
// continuation byte, a lead byte C0h, C1h or F5h-FFh, an overlong form, a surrogate, a code
// point above 10FFFFh, a sequence cut short) is UTF8_INVALID taking its lead byte and the
// continuation bytes that were still possible after it, so the next read starts at the first
// byte that did not fit: one invalid character per maximal bad subpart, never zero bytes.
constexpr Utf8Char utf8_next(std::string_view utf8, size_t at) {
    const auto b0 = static_cast<uint8_t>(utf8[at]);
    if (b0 < 0x80) return {b0, 1};
    int need = 0;
    char32_t code = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, code = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, code = b0 & 0x0Fu;
        if (b0 == 0xE0) low = 0xA0;   // below: overlong
        if (b0 == 0xED) high = 0x9F;  // above: surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, code = b0 & 0x07u;
        if (b0 == 0xF0) low = 0x90;   // below: overlong
        if (b0 == 0xF4) high = 0x8F;  // above: beyond 10FFFFh
    } else {
        return {};
    }
    int taken = 1;
    for (int k = 0; k < need; ++k) {
        if (at + taken >= utf8.size()) return {UTF8_INVALID, taken};
        const auto b = static_cast<uint8_t>(utf8[at + taken]);
        const uint8_t lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
        if (b < lo || b > hi) return {UTF8_INVALID, taken};
        code = code << 6 | (b & 0x3Fu);
        ++taken;
    }
    return {code, taken};
}

// Converts UTF-8 text of Hangul syllables and ASCII into Johab bytes at out (room for
// `room` bytes, no terminator written). Returns the number of bytes, or -1 for any other
// character, malformed UTF-8 or too little room.
constexpr int johab_encode(std::string_view utf8, char* out, size_t room) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Char c = utf8_next(utf8, i);
        i += static_cast<size_t>(c.bytes);
        if (c.code < 0x80) {
            if (n + 1 > room) return -1;
            out[n++] = static_cast<char>(c.code);
            continue;
        }
        const uint16_t code = c.code == UTF8_INVALID ? 0 : johab_syllable(c.code);
        if (code == 0 || n + 2 > room) return -1;
        out[n++] = static_cast<char>(code >> 8);
        out[n++] = static_cast<char>(code & 0xFF);
    }
    return static_cast<int>(n);
}

// The Johab bytes of a UTF-8 literal, zero-terminated and zero-padded to the literal's size
// (Johab never takes more bytes than UTF-8).
template <size_t N>
consteval std::array<char, N> johab(const char (&utf8)[N]) {
    std::array<char, N> out{};
    if (johab_encode(std::string_view(utf8, N - 1), out.data(), N - 1) < 0) {
        johab_detail::not_hangul_syllables_or_ascii();
    }
    return out;
}
