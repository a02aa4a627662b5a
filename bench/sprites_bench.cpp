// blit_sprite against SDL's own 8-bit colour-keyed surface blits (plain and RLE-accelerated),
// with an SSE2 masked copy of the same sprite as the floor: the pen stamp and the arrow cursor,
// on the screen and half off its right edge.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "gfx/display/screen.h"
#include "gfx/raster/sprites.h"
#include "platform/power.h"

namespace {

constexpr int SIZE = 16;
using Sprite16 = uint8_t[SIZE * SIZE];

// The arrow cursor of the programs (0 transparent, 7 outline, 8 body).
const char* const cursor_rows[SIZE] = {
    "................", "..777...........", "..7887..........", "..78887.........",
    "..788887........", "..7888887.......", "..78888887......", "..788888887.....",
    "..7888888887....", "..7777887777....", "......7887......", "......7887......",
    ".......7887.....", ".......7887.....", ".......7777.....", "................",
};

struct Sprites {
    Sprite16 cursor{};
    Sprite16 pen{};  // a filled round stamp: a light rim around a white body
    Sprites() {
        for (int r = 0; r < SIZE; ++r) {
            for (int c = 0; c < SIZE; ++c) {
                cursor[r * SIZE + c] =
                    cursor_rows[r][c] == '.' ? 0 : uint8_t(cursor_rows[r][c] - '0');
                const int dx = 2 * c - 15, dy = 2 * r - 15;  // twice the distance from the middle
                const int d2 = dx * dx + dy * dy;
                pen[r * SIZE + c] = d2 > 15 * 15 ? 0 : d2 > 11 * 11 ? 7 : 15;
            }
        }
    }
};
const Sprites sprites;

struct Place {
    int x, y;
};
constexpr Place ON_SCREEN{300, 200};
constexpr Place HALF_OFF{632, 200};  // columns 0 to 7 visible

// Each benchmark boots its own machine and opens the display (others in this program close
// theirs), unpaced.
bool open_display() {
    pc::Config config;
    config.host = pc::HostKind::headless;
    config.retrace_hz = 0;
    config.idle_timeout_ms = 0;
    pc::boot_or_exit(config);
    return gfx_open(0x101) == 0 && screen.width == 640 && screen.height == 480;
}

void close_display() {
    gfx_close();
    pc::power_off();
}

void BM_blit_sprite(benchmark::State& state, const uint8_t* pixels, Place at) {
    if (!open_display()) return state.SkipWithError("display did not open");
    for (auto _ : state) {
        blit_sprite(at.x, at.y, SIZE, SIZE, pixels);
        benchmark::ClobberMemory();
    }
    close_display();
}

// SDL_BlitSurface of a 16 × 16 INDEX8 surface with colour key 0 onto a 640 × 480 INDEX8
// surface sharing its palette (so SDL takes its straight 1:1 copy path).
void sdl_blit(benchmark::State& state, const uint8_t* pixels, Place at, bool rle) {
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, SIZE, SIZE, 8, SDL_PIXELFORMAT_INDEX8);
    if (dst == nullptr || src == nullptr) return state.SkipWithError(SDL_GetError());
    for (int r = 0; r < SIZE; ++r)
        std::memcpy(static_cast<uint8_t*>(src->pixels) + r * src->pitch, pixels + r * SIZE, SIZE);
    SDL_SetSurfacePalette(src, dst->format->palette);
    SDL_SetColorKey(src, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(src, rle ? 1 : 0);
    SDL_Rect first{at.x, at.y, SIZE, SIZE};
    SDL_BlitSurface(src, nullptr, dst, &first);  // the RLE encoding is made on the first blit
    if (SDL_HasSurfaceRLE(src) != (rle ? SDL_TRUE : SDL_FALSE))
        return state.SkipWithError("RLE state not as asked");
    for (auto _ : state) {
        SDL_Rect rect{at.x, at.y, SIZE, SIZE};
        SDL_BlitSurface(src, nullptr, dst, &rect);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

void BM_sdl_colorkey(benchmark::State& state, const uint8_t* pixels, Place at) {
    sdl_blit(state, pixels, at, false);
}

void BM_sdl_rle(benchmark::State& state, const uint8_t* pixels, Place at) {
    sdl_blit(state, pixels, at, true);
}

// The floor: per visible row, load the sprite and the screen, compare the sprite with zero and
// blend, store the row back (16 bytes on the screen, 8 when half off).
void BM_simd_masked(benchmark::State& state, const uint8_t* pixels, Place at) {
    if (!open_display()) return state.SkipWithError("display did not open");
    const int visible = at.x + SIZE > screen.width ? screen.width - at.x : SIZE;
    if (visible != 16 && visible != 8) {
        close_display();
        return state.SkipWithError("only 16 or 8 visible columns");
    }
    const __m128i zero = _mm_setzero_si128();
    for (auto _ : state) {
        for (int r = 0; r < SIZE; ++r) {
            const uint8_t* s = pixels + r * SIZE;
            uint8_t* d = screen.back + screen.rows[at.y + r] + at.x;
            if (visible == 16) {
                const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
                const __m128i keep = _mm_cmpeq_epi8(sv, zero);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                                 _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv)));
            } else {
                const __m128i sv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
                const __m128i dv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
                const __m128i keep = _mm_cmpeq_epi8(sv, zero);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d),
                                 _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv)));
            }
        }
        benchmark::ClobberMemory();
    }
    close_display();
}

#define SPRITE_CASES(bm)                                                \
    BENCHMARK_CAPTURE(bm, pen_on_screen, sprites.pen, ON_SCREEN);       \
    BENCHMARK_CAPTURE(bm, pen_half_off, sprites.pen, HALF_OFF);         \
    BENCHMARK_CAPTURE(bm, cursor_on_screen, sprites.cursor, ON_SCREEN); \
    BENCHMARK_CAPTURE(bm, cursor_half_off, sprites.cursor, HALF_OFF)

SPRITE_CASES(BM_blit_sprite);
SPRITE_CASES(BM_sdl_colorkey);
SPRITE_CASES(BM_sdl_rle);
SPRITE_CASES(BM_simd_masked);

}  // namespace
