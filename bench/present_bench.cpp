// present() in mode 101h, unpaced, beside a plain copy of the same 307,200 bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "platform/power.h"

namespace {

void open_unpaced() {
    pc::Config c;
    c.host = pc::HostKind::headless;
    c.retrace_hz = 0;
    c.idle_timeout_ms = 0;
    pc::boot_or_exit(c);
    gfx_open(0x101);
}

void BM_present_101h(benchmark::State& state) {
    open_unpaced();
    for (int i = 0; i < screen.size; ++i) screen.back[i] = static_cast<uint8_t>(i);
    for (auto _ : state) {
        present();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * screen.size);
    gfx_close();
    pc::power_off();
}
BENCHMARK(BM_present_101h);

// The same copy as present's: from a malloc'd frame to a page-aligned destination, as the
// video window is. (Two malloc'd blocks of this size share their offset within a page, which
// makes the copy several times slower on some processors and would flatter present.)
void BM_memcpy_frame(benchmark::State& state) {
    auto* from = static_cast<uint8_t*>(std::malloc(307200));
    auto* to = static_cast<uint8_t*>(std::aligned_alloc(4096, 307200));
    std::memset(from, 7, 307200);
    std::memset(to, 0, 307200);
    for (auto _ : state) {
        std::memcpy(to, from, 307200);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 307200);
    std::free(from);
    std::free(to);
}
BENCHMARK(BM_memcpy_frame);

}  // namespace
