// The frame a replay shows after k samples of the longest recording (800,000 samples): made at
// once, as penframe and the web player's seek make it, beside replaying frame by frame up to
// it, as they did before. Each includes the present that shows it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "apps/pen/pen.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/power.h"

namespace {

// Strokes of 120 samples across the screen, each after 30 samples of pen-up travel.
void fill_longest_recording() {
    pen_header_init();
    for (int32_t i = 0; i < PEN_RECORD_MAX; ++i) {
        const int32_t stroke = i / 150, step = i % 150;
        const int32_t x = 20 + (stroke * 37 + step * 4) % 600, y = 20 + (stroke * 13) % 420;
        pen_records[i] = {x, y, step < 30 ? PEN_FLAG_UP : PEN_FLAG_DOWN};
    }
    const LittleInt32 count(PEN_RECORD_MAX);
    std::memcpy(pen_header.count, count.bytes, sizeof pen_header.count);
}

// The machine as penframe boots it, with the recording in memory.
void open_player() {
    pc::Config config;
    config.host = pc::HostKind::headless;
    config.idle_timeout_ms = 0;
    pc::boot_or_exit(config);
    open_pen_display();
    fill_longest_recording();
}

void close_player() {
    free_sprite_bank();
    gfx_close();
    pc::power_off();
}

void BM_FrameAtOnce(benchmark::State& state) {
    open_player();
    const uint32_t k = uint32_t(state.range(0));
    for (auto _ : state) {
        draw_replay_picture(k, 1);
        present();
        benchmark::ClobberMemory();
    }
    close_player();
}

struct Stop {
    uint32_t at = 0;
    bool pressed = false;
};

// Presses "q" at the first frame that shows `at` samples taken: the next frame is the last.
void stop_at(void* user, uint64_t) {
    Stop& stop = *static_cast<Stop*>(user);
    if (stop.pressed || playback_progress.taken < stop.at) return;
    stop.pressed = true;
    pc::Key q;
    if (pc::key_by_name("q", q)) pc::press_key(q, 0);
}

void BM_FrameByFrame(benchmark::State& state) {
    open_player();
    for (auto _ : state) {
        Stop stop{uint32_t(state.range(0))};
        pc::set_retrace_observer(stop_at, &stop);
        play_pen_recording();
        pc::set_retrace_observer(nullptr, nullptr);
        benchmark::ClobberMemory();
    }
    close_player();
}

}  // namespace

BENCHMARK(BM_FrameAtOnce)->Arg(1)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameByFrame)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(800000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
