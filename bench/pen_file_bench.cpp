// Saving and loading a full recording beside one plain write and one plain read of its bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "gfx/files/pen_file.h"

namespace {

constexpr size_t FILE_BYTES = PEN_HEADER_BYTES + PEN_RECORD_BYTES * size_t{PEN_RECORD_MAX};

void fill_recording() {
    pen_header_init();
    for (int32_t i = 0; i < PEN_RECORD_MAX; ++i) {
        pen_records[i] = {i % 640, (i / 640) % 480, uint8_t(i & 1)};
    }
    pen_count = PEN_RECORD_MAX;
}

void BM_SavePenFile(benchmark::State& state) {
    fill_recording();
    for (auto _ : state) {
        if (save_pen_file("bench_save.pen") != 0) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
    std::remove("bench_save.pen");
}

// The peer: the same bytes in one fwrite, flushed to disk the same way.
void BM_FwriteFlushed(benchmark::State& state) {
    std::vector<uint8_t> bytes(FILE_BYTES, 0x5A);
    for (auto _ : state) {
        std::FILE* f = std::fopen("bench_fwrite.pen", "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fflush(f) != 0 || ::fsync(fileno(f)) != 0) {
            state.SkipWithError("write failed");
        }
        if (f) std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
    std::remove("bench_fwrite.pen");
}

void BM_LoadPenFile(benchmark::State& state) {
    fill_recording();
    if (save_pen_file("bench_load.pen") != 0) state.SkipWithError("save failed");
    for (auto _ : state) {
        if (load_pen_file("bench_load.pen") != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(pen_records[PEN_RECORD_MAX - 1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
    std::remove("bench_load.pen");
}

// The peer: one fread of the whole file into a buffer.
void BM_Fread(benchmark::State& state) {
    fill_recording();
    if (save_pen_file("bench_fread.pen") != 0) state.SkipWithError("save failed");
    std::vector<uint8_t> bytes(FILE_BYTES);
    for (auto _ : state) {
        std::FILE* f = std::fopen("bench_fread.pen", "rb");
        if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            state.SkipWithError("read failed");
        }
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
    std::remove("bench_fread.pen");
}

}  // namespace

// Wall time: the flush to disk is waiting, not computing.
BENCHMARK(BM_SavePenFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FwriteFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPenFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fread)->Unit(benchmark::kMillisecond)->UseRealTime();
