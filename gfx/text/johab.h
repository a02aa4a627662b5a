// Johab literals: Korean texts are written in the source as UTF-8 and stored as the Johab bytes
// the text routines draw, converted at compile time.
//
//   constexpr auto LABEL = johab("프로그램 끝내기");  // std::array<char, N>, zero-terminated
//   text_panel(..., johab("카운트:%d").data());
//
// Hangul syllables U+AC00-U+D7A3 become two bytes, ASCII stays as it is (the text routines draw
// every byte below 80h with the Latin font); anything else does not compile.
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

// Converts UTF-8 text of Hangul syllables and ASCII into Johab bytes at out (room for `room`
// bytes, no terminator written). Returns the number of bytes, or -1 for any other character,
// malformed UTF-8 or too little room.
constexpr int johab_encode(std::string_view utf8, char* out, size_t room) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<uint8_t>(utf8[i]);
        if (b0 < 0x80) {
            if (n + 1 > room) return -1;
            out[n++] = static_cast<char>(b0);
            ++i;
            continue;
        }
        if ((b0 & 0xF0) != 0xE0 || i + 3 > utf8.size()) return -1;
        const auto b1 = static_cast<uint8_t>(utf8[i + 1]), b2 = static_cast<uint8_t>(utf8[i + 2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return -1;
        const char32_t c = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
        const uint16_t code = johab_syllable(c);
        if (code == 0 || n + 2 > room) return -1;
        out[n++] = static_cast<char>(code >> 8);
        out[n++] = static_cast<char>(code & 0xFF);
        i += 3;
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
