// Sprite blits.
#include "gfx/raster/sprites.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/raster/primitives.h"

#if defined(__SSE2__) && !defined(INK_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

namespace {

// The part of a w × h sprite at (x, y) that lands on the screen: columns c0 <= c < c1 and rows
// r0 <= r < r1 of the sprite. Worked out in 64 bits, so no position or size can overflow.
struct Visible {
    int64_t c0, c1, r0, r1;
};

inline bool visible_part(int64_t x, int64_t y, int64_t w, int64_t h, Visible& v) {
    v.c0 = x < 0 ? -x : 0;
    v.c1 = x + w > screen.width ? screen.width - x : w;
    v.r0 = y < 0 ? -y : 0;
    v.r1 = y + h > screen.height ? screen.height - y : h;
    return v.c0 < v.c1 && v.r0 < v.r1;
}

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Bit i set when byte i of the 16 at p is non-zero.
inline uint32_t nonzero_bits16(const uint8_t* p) {
#if defined(__SSE2__) && !defined(INK_PORTABLE_SCAN)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int zero = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return ~static_cast<uint32_t>(zero) & 0xFFFF;
#else
    // Per 8-byte word: the top bit of each byte is set when the byte is non-zero, then the
    // eight top bits are gathered into one byte by a multiply.
    uint32_t bits = 0;
    for (int half = 0; half < 2; ++half) {
        uint64_t word;
        std::memcpy(&word, p + 8 * half, 8);
        constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
        const uint64_t top = (((word & low7) + low7) | word) & ~low7;
        // Little-endian byte order: byte i of the word is byte i in memory.
        const uint64_t gathered = ((top >> 7) * 0x0102040810204080ULL) >> 56;
        bits |= static_cast<uint32_t>(gathered) << (8 * half);
    }
    return bits;
#endif
}

// Bit i set when sprite byte c + i of `row` (w bytes) is non-zero, for the 16 columns from c;
// reads only bytes of the row.
inline uint32_t nonzero_bits(const uint8_t* row, int64_t w, int64_t c) {
    if (c + 16 <= w) return nonzero_bits16(row + c);
    if (w >= 16) return nonzero_bits16(row + w - 16) >> (c + 16 - w);
    uint8_t padded[16] = {};
    std::memcpy(padded, row, static_cast<size_t>(w));
    return nonzero_bits16(padded) >> c;
}

// Moves the n bytes at `from` to `to` as two words of type Word that overlap when n is less
// than twice their size; both are loaded before either is stored.
template <class Word>
inline void move_two_words(uint8_t* to, const uint8_t* from, uint32_t n) {
    Word head, tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

// Moves a run of 1 to 16 bytes as one block, inline, the way memcpy moves short blocks but
// without the call (sprite runs are short and many).
inline void copy_short_run(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n >= 8) {
        move_two_words<uint64_t>(to, from, n);
    } else if (n >= 4) {
        move_two_words<uint32_t>(to, from, n);
    } else if (n >= 2) {
        move_two_words<uint16_t>(to, from, n);
    } else {
        *to = *from;
    }
}

// Copies each run of set bits of `solid` (at most 16 bits; bit i stands for byte i of `from`,
// which goes to target[at + i]) with one block copy. Adding the lowest set bit carries through
// its run and leaves set the bit just past the run's end.
inline void copy_runs(uint8_t* target, int64_t at, const uint8_t* from, uint32_t solid) {
    while (solid != 0) {
        const uint32_t past = solid + (solid & (0u - solid));
        const uint32_t start = __builtin_ctz(solid);
        const uint32_t end = __builtin_ctz(past);
        copy_short_run(target + (at + start), from + start, end - start);
        solid &= past;
    }
}

// Rows whose visible columns fit in one 16-byte window of the row, starting at sprite column
// `base` (sprites of up to 16 columns, and wider ones clipped to 16 or fewer): one load and the
// runs of one mask per row.
void blit_window_rows(uint8_t* target, int64_t x, int64_t y, int64_t w, const uint8_t* pixels,
                      const Visible& v) {
    const int64_t base = std::min(v.c0, w - 16);
    const uint32_t valid = ((1u << (v.c1 - v.c0)) - 1) << (v.c0 - base);
    const int32_t* rows = screen.rows;
    const int64_t shift = x + base;  // target offset of the window in its row
    for (int64_t r = v.r0; r < v.r1; ++r) {
        const uint8_t* window = pixels + r * w + base;
        copy_runs(target, rows[y + r] + shift, window, nonzero_bits16(window) & valid);
    }
}

// Any other rows: 16 columns at a time, a run that goes on past them being copied once its end
// is found.
[[gnu::noinline]] void blit_wide_rows(uint8_t* target, int64_t x, int64_t y, int64_t w,
                                      const uint8_t* pixels, const Visible& v) {
    for (int64_t r = v.r0; r < v.r1; ++r) {
        const uint8_t* row = pixels + r * w;
        const int64_t out = screen.rows[y + r] + x;  // target offset of sprite column 0
        const auto copy = [&](int64_t from, int64_t to) {
            std::memcpy(target + (out + from), row + from, static_cast<size_t>(to - from));
        };
        int64_t open = -1;  // first column of a run that goes on past the columns scanned
        for (int64_t c = v.c0; c < v.c1; c += 16) {
            const int64_t n = std::min<int64_t>(16, v.c1 - c);
            const uint32_t valid = (1u << n) - 1;
            uint32_t solid = nonzero_bits(row, w, c) & valid;
            if (open >= 0) {
                if (solid == valid) continue;
                const int end = __builtin_ctz(~solid);
                copy(open, c + end);
                open = -1;
                solid &= ~0u << end;
            }
            if (n == 16 && (solid & 0x8000) != 0) {
                const uint32_t gaps = ~solid & 0xFFFF;
                const int start = gaps == 0 ? 0 : 32 - __builtin_clz(gaps);
                open = c + start;
                solid &= (1u << start) - 1;
            }
            copy_runs(target, out + c, row + c, solid);
        }
        if (open >= 0) copy(open, v.c1);
    }
}

// The transparent run-skipping blit into a full-screen target: clipping is settled once, each
// row is scanned 16 bytes at a time for its non-zero bytes, and each run of them, cut at the
// visible end column, is moved with one block copy.
void blit_runs(uint8_t* target, int64_t x, int64_t y, int64_t w, int64_t h, const uint8_t* pixels) {
    Visible v;
    if (!visible_part(x, y, w, h, v)) return;
    if (v.c1 - v.c0 <= 16 && w >= 16) {
        blit_window_rows(target, x, y, w, pixels, v);
    } else {
        blit_wide_rows(target, x, y, w, pixels, v);
    }
}

}  // namespace

void blit_sprite(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels) {
    blit_runs(screen.back, x, y, w, h, pixels);
}

void blit_sprite_to(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels,
                    uint8_t* target) {
    blit_runs(target, x, y, w, h, pixels);
}

void blit_sprite_framed(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels) {
    // Ends beyond the 32-bit range are pinned to it; they lie off the screen either way.
    const int32_t left = clamp32(int64_t{x} - 1), right = clamp32(int64_t{x} + w + 1);
    const int32_t top = clamp32(int64_t{y} - 1), bottom = clamp32(int64_t{y} + h + 1);
    hline(left, right, top, 15);
    hline(left, right, bottom, 15);
    vline(left, top, bottom, 15);
    vline(right, top, bottom, 15);
    blit_sprite(x, y, w, h, pixels);
}

void blit_sprite_from_row(int32_t x, int32_t y, int32_t w, int32_t h, int32_t first_row,
                          const uint8_t* pixels) {
    if (first_row >= h) return;
    blit_runs(screen.back, x, int64_t{y} + first_row, w, int64_t{h} - first_row,
              pixels + int64_t{first_row} * w);
}

void blit_sprite_opaque(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels) {
    // The pixels put_pixel would accept form the visible part; each of its rows is one copy.
    Visible v;
    if (!visible_part(x, y, w, h, v)) return;
    for (int64_t r = v.r0; r < v.r1; ++r) {
        std::memcpy(screen.back + (screen.rows[y + r] + x + v.c0), pixels + r * w + v.c0,
                    static_cast<size_t>(v.c1 - v.c0));
    }
}

void blit_sprite_keyed(int32_t x, int32_t y, int32_t w, int32_t h, int key, const uint8_t* pixels) {
    Visible v;
    if (!visible_part(x, y, w, h, v)) return;
    const auto skip = static_cast<uint8_t>(key);
    for (int64_t r = v.r0; r < v.r1; ++r) {
        const uint8_t* row = pixels + r * w;
        uint8_t* out = screen.back + (screen.rows[y + r] + x + v.c0);
        for (int64_t c = v.c0; c < v.c1; ++c, ++out) {
            if (row[c] != skip) *out = row[c];
        }
    }
}

void blit_sprite_darkened(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels) {
    Visible v;
    if (!visible_part(x, y, w, h, v)) return;
    const size_t size = static_cast<size_t>(int64_t{w} * h);
    auto* work = static_cast<uint8_t*>(std::malloc(size));
    if (work == nullptr) return;
    for (size_t i = 0; i < size; ++i) work[i] = darken_table[pixels[i]];
    blit_runs(screen.back, x, y, w, h, work);
    std::free(work);
}

void blit_mask(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* mask, int mode) {
    if (mode != MASK_DARKEN && mode != MASK_CLEAR) return;
    Visible v;
    if (!visible_part(x, y, w, h, v)) return;
    for (int64_t r = v.r0; r < v.r1; ++r) {
        const uint8_t* row = mask + r * w;
        uint8_t* out = screen.back + (screen.rows[y + r] + x + v.c0);
        for (int64_t c = v.c0; c < v.c1; ++c, ++out) {
            if (row[c] != 0) *out = mode == MASK_DARKEN ? darken_table[*out] : 0;
        }
    }
}
