// The replay-and-grab pipeline of inkexport, without an encoder: the player replays a 60-second
// recording (3,600 samples, one frame each) on the headless host while a grabber follows every
// retrace. Beside it, the same replay with the grabber of whole copies (scan_out and a compare
// with the frame before), as the exporter grabbed frames before the card kept track of changes.
// Then the whole export to GIF, its time split by stage (replay, grab, encode, write): of the
// same recording, or of the one INK_BENCH_RECORDING names (bench/export_long.sh).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/inkexport/export.h"
#include "apps/inkexport/picture.h"
#include "apps/inkexport/stages.h"
#include "apps/pen/pen.h"
#include "gfx/display/screen.h"
#include "gfx/files/data_files.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/mouse.h"
#include "platform/inspect.h"
#include "platform/power.h"

namespace {

constexpr const char* RECORDING = "bench_spirals.pen";
constexpr int SAMPLES = 3600;

// 24 spirals of 2 s each, each followed by half a second of pen-up travel to the next.
void write_spirals() {
    pen_header_init();
    int n = 0;
    for (int k = 0; k < 24; ++k) {
        const int cx = 60 + (k % 6) * 104, cy = 60 + (k / 6) * 108;
        int x = cx, y = cy;
        for (int i = 0; i < 120; ++i) {
            const double t = i / 120.0, a = t * 2 * 3.14159265 * 2.5 + k, r = 6 + 38 * t;
            x = int(std::lround(cx + r * std::cos(a)));
            y = int(std::lround(cy + r * std::sin(a)));
            pen_records[n++] = {x, y, PEN_FLAG_DOWN};
        }
        const int nx = 60 + ((k + 1) % 6) * 104, ny = 60 + ((k + 1) / 6) * 108;
        for (int i = 1; i <= 30; ++i) {
            pen_records[n++] = {x + (nx - x) * i / 30, y + (ny - y) * i / 30, PEN_FLAG_UP};
        }
    }
    pen_count = n;
    save_pen_file(RECORDING);
}

// Boots the machine as inkexport does and replays the recording with `grab` on the retrace;
// false when the player could not start.
bool replay(pc::RetraceObserver grab, void* user) {
    pc::Config config;
    config.host = pc::HostKind::headless;
    config.retrace_hz = 60;
    config.idle_timeout_ms = 0;
    pc::boot_or_exit(config);
    bool ok = gfx_open(0x101) == 0;
    mouse_init(1280, 960);
    mouse_set_pos(640, 480);
    ok = ok && load_sprite_bank(data_file_path("pen.ani").c_str()) == 1;
    if (ok) {
        pc::set_retrace_observer(grab, user);
        play_pen_file(RECORDING);
        pc::set_retrace_observer(nullptr, nullptr);
    }
    free_sprite_bank();
    gfx_close();
    pc::power_off();
    return ok;
}

struct Grabbed {
    Picture picture;
    int watcher = -1;               // watching from the first grab on
    std::vector<uint8_t> previous;  // the whole-copy grabber's frame before
    int64_t frames = 0, changes = 0;
};

void grab_changes(void* user, uint64_t) {
    auto& g = *static_cast<Grabbed*>(user);
    if (g.watcher < 0) g.watcher = pc::watch_picture();
    pc::FrameView view = pc::view_frame(g.watcher);
    if (view.width != 640) return;
    bool dac_changed = false;
    FrameRect r = picture_update(g.picture, view, dac_changed);
    ++g.frames;
    if (r.w > 0 || dac_changed) ++g.changes;
}

void grab_copies(void* user, uint64_t) {
    auto& g = *static_cast<Grabbed*>(user);
    pc::Frame f = pc::scan_out();
    if (f.width != 640) return;
    ++g.frames;
    if (f.pixels != g.previous) {
        ++g.changes;
        g.previous = f.pixels;
    }
}

void run(benchmark::State& state, pc::RetraceObserver grab) {
    write_spirals();
    int64_t frames = 0;
    for (auto _ : state) {
        Grabbed g;
        if (!replay(grab, &g)) state.SkipWithError("the player cannot start (pen.ani?)");
        frames += g.frames;
        benchmark::DoNotOptimize(g.changes);
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    std::remove(RECORDING);
}

void BM_replay_and_grab_changes(benchmark::State& state) {
    run(state, grab_changes);
}
BENCHMARK(BM_replay_and_grab_changes)->Unit(benchmark::kMillisecond);

void BM_replay_and_grab_whole_copies(benchmark::State& state) {
    run(state, grab_copies);
}
BENCHMARK(BM_replay_and_grab_whole_copies)->Unit(benchmark::kMillisecond);

// inkexport's export as the program runs it, with the default options; each stage's time
// (milliseconds an export) is a counter beside the whole.
void BM_export_gif_by_stage(benchmark::State& state) {
    const char* given = std::getenv("INK_BENCH_RECORDING");
    if (!given) write_spirals();
    ExportOptions options;
    options.input = given ? given : RECORDING;
    options.output = "bench_export.gif";
    StageTimes times;
    keep_stage_times(&times);
    ExportReport report;
    for (auto _ : state) {
        std::string error;
        if (export_recording(options, false, error, &report) != EXPORT_OK) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    keep_stage_times(nullptr);
    const char* names[STAGES] = {"replay_ms", "grab_ms", "encode_ms", "write_ms"};
    for (int i = 0; i < STAGES; ++i) {
        state.counters[names[i]] =
            benchmark::Counter(double(times.ns[i]) / 1e6, benchmark::Counter::kAvgIterations);
    }
    state.counters["frames"] = double(report.frames_presented);
    std::remove(options.output.c_str());
    if (!given) std::remove(RECORDING);
}
BENCHMARK(BM_export_gif_by_stage)->Unit(benchmark::kMillisecond);

}  // namespace
