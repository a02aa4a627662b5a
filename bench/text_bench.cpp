// draw_text on a mixed 23-byte status line (three Hangul syllables' worth of Korean and Latin),
// beside the peer a user would otherwise pick: an SDL blit of the same line rendered once into
// an 8-bit surface with a colour key.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/raster/panels.h"
#include "gfx/text/johab.h"
#include "gfx/text/text.h"
#include "platform/power.h"

namespace {

// "재생 속도:*%d 전체:%d" with 1 and 12345: 23 bytes, 12 of them Korean.
constexpr auto STATUS = johab("재생 속도:*%d 전체:%d");
constexpr int SPEED = 1, TOTAL = 12345;
constexpr int LINE_BYTES = 23, X = 227, Y = 461;

void open_unpaced() {
    pc::Config c;
    c.host = pc::HostKind::headless;
    c.retrace_hz = 0;
    c.idle_timeout_ms = 0;
    pc::boot_or_exit(c);
    gfx_open(0x101);
    clear_back(7);
}

void close_display() {
    gfx_close();
    pc::power_off();
}

void run_draw_text(benchmark::State& state, int flags) {
    open_unpaced();
    for (auto _ : state) {
        draw_text(X, Y, flags, 8, STATUS.data(), SPEED, TOTAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * LINE_BYTES);
    close_display();
}

void BM_draw_text_status_line(benchmark::State& state) {
    run_draw_text(state, 0);
}
BENCHMARK(BM_draw_text_status_line);

void BM_draw_text_status_line_outline_gradient(benchmark::State& state) {
    run_draw_text(state, TEXT_OUTLINE | TEXT_GRADIENT | TEXT_UNDERLINE);
}
BENCHMARK(BM_draw_text_status_line_outline_gradient);

void BM_draw_text_status_line_darken(benchmark::State& state) {
    run_draw_text(state, TEXT_DARKEN);
}
BENCHMARK(BM_draw_text_status_line_darken);

void BM_draw_text_n_status_line(benchmark::State& state) {
    open_unpaced();
    for (auto _ : state) {
        draw_text_n(X, Y, 0, 8, LINE_BYTES, STATUS.data(), SPEED, TOTAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * LINE_BYTES);
    close_display();
}
BENCHMARK(BM_draw_text_n_status_line);

// The whole status line as the programs draw it: frame, fill and text.
void BM_text_panel_status_line(benchmark::State& state) {
    open_unpaced();
    char line[TEXT_BUFFER_BYTES];
    std::snprintf(line, sizeof line, STATUS.data(), SPEED, TOTAL);
    for (auto _ : state) {
        text_panel(0, 460, 639, 479, 15, 7, 8, line);
        benchmark::ClobberMemory();
    }
    close_display();
}
BENCHMARK(BM_text_panel_status_line);

// The peer: the same line rendered once, then blitted with SDL's colour-keyed 8-bit blit.
void BM_sdl_blit_prerendered_line(benchmark::State& state) {
    open_unpaced();
    clear_back(0);
    draw_text(0, 0, 0, 8, STATUS.data(), SPEED, TOTAL);
    SDL_Surface* line =
        SDL_CreateRGBSurfaceWithFormat(0, 8 * LINE_BYTES, 16, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
        screen.back, screen.width, screen.height, 8, screen.width, SDL_PIXELFORMAT_INDEX8);
    for (int r = 0; r < 16; ++r) {
        std::memcpy(static_cast<uint8_t*>(line->pixels) + r * line->pitch,
                    screen.back + screen.rows[r], 8 * LINE_BYTES);
    }
    SDL_SetColorKey(line, SDL_TRUE, 0);
    clear_back(7);
    SDL_Rect at{X, Y, 8 * LINE_BYTES, 16};
    for (auto _ : state) {
        SDL_Rect dst = at;
        SDL_BlitSurface(line, nullptr, target, &dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * LINE_BYTES);
    SDL_FreeSurface(target);
    SDL_FreeSurface(line);
    close_display();
}
BENCHMARK(BM_sdl_blit_prerendered_line);

}  // namespace
