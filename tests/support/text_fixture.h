// Helpers for text tests: synthetic glyphs in the font store, and where a colour landed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/display/screen.h"
#include "gfx/text/fonts.h"
#include "gfx/text/hangul.h"

// Every glyph of the font store blank (the display reloads the real fonts at the next open).
inline void clear_fonts() {
    std::memset(latin_font, 0, sizeof latin_font);
    std::memset(hangul_initials, 0, sizeof hangul_initials);
    std::memset(hangul_medials, 0, sizeof hangul_medials);
    std::memset(hangul_finals, 0, sizeof hangul_finals);
}

// Latin glyph c: every row is `row`.
inline void set_latin_rows(uint8_t c, uint8_t row) {
    std::memset(latin_font + 16 * c, row, 16);
}

// Every initial glyph of every set: each row's left byte is `left`, its right byte `right`.
inline void set_all_initials(uint8_t left, uint8_t right) {
    for (int g = 0; g < HANGUL_INITIAL_SETS * HANGUL_INITIALS_PER_SET; ++g) {
        for (int r = 0; r < 16; ++r) {
            hangul_initials[32 * g + 2 * r] = left;
            hangul_initials[32 * g + 2 * r + 1] = right;
        }
    }
}

struct Box {
    int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive; x2 < x1 when empty
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x1 << ", " << b.y1 << ") - (" << b.x2 << ", " << b.y2 << ")";
}

// The smallest box holding every back-buffer pixel of colour c.
inline Box box_of(int c) {
    Box b{screen.width, screen.height, -1, -1};
    for (int32_t y = 0; y < screen.height; ++y) {
        for (int32_t x = 0; x < screen.width; ++x) {
            if (screen.back[screen.rows[y] + x] != c) continue;
            b.x1 = std::min(b.x1, x);
            b.y1 = std::min(b.y1, y);
            b.x2 = std::max(b.x2, x);
            b.y2 = std::max(b.y2, y);
        }
    }
    if (b.x2 < 0) return Box{};
    return b;
}
