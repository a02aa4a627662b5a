// Loading a 640 × 480 PCX image with its palette, beside SDL_image's PCX loader, on a flat
// picture (long runs) and a photo-like one (mostly single pixels), both written by ImageMagick.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/display/screen.h"
#include "gfx/raster/pcx.h"
#include "platform/power.h"

namespace {

// The two pictures, written once into a scratch folder that goes away at exit.
struct Pictures {
    std::string dir;
    bool ok = false;

    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array. If it fails,
    // `dir` stays empty and `ok` false; `ok` turns true only when both pictures were written.
    Pictures() {
        char pattern[] = "/tmp/ink_pcx_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        ok = make("flat.pcx",
                  "xc:#204080 -fill '#F0C000' -draw 'rectangle 100,80 420,300' "
                  "-fill '#30A050' -draw 'circle 320,240 320,420'") &&
             make("photo.pcx", "-seed 1 plasma:fractal");
    }
    ~Pictures() {
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // The command goes through the shell, so `source` must quote characters such as # and
    // parentheses itself. Only exit status 0 counts as success.
    bool make(const char* name, const std::string& source) {
        std::string command =
            "convert -size 640x480 " + source + " -colors 256 pcx:" + path(name) + " 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
    std::string path(const char* name) const { return dir + "/" + name; }
};

const Pictures& pictures() {
    // Built on the first call and shared by all later ones; its destructor removes the folder at
    // exit.
    static Pictures p;
    return p;
}

// A headless machine with the display open, for the palette upload.
void open_display() {
    // The library may call a benchmark function several times while settling its iteration count,
    // so the flag keeps the machine from being booted again.
    static bool open = false;
    if (open) return;
    pc::Config config;
    config.retrace_hz = 0;
    pc::boot_or_exit(config);
    gfx_open(0x101);
    open = true;
}

void BM_LoadPcxImage(benchmark::State& state, const char* name) {
    if (!pictures().ok) return state.SkipWithError("ImageMagick could not write the pictures");
    open_display();
    std::string file = pictures().path(name);
    for (auto _ : state) {
        if (load_pcx_image(file.c_str(), 1) != PCX_LOADED)
            return state.SkipWithError("load_pcx_image failed");
        benchmark::DoNotOptimize(pcx_image.pixels);
    }
    // Counts decoded pixels at one byte each, 307,200 per pass, not the size of the compressed
    // file, so flat and photo rates compare directly.
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}

void BM_SdlImageLoadPcx(benchmark::State& state, const char* name) {
    if (!pictures().ok) return state.SkipWithError("ImageMagick could not write the pictures");
    std::string file = pictures().path(name);
    for (auto _ : state) {
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        SDL_Surface* surface = rw != nullptr ? IMG_LoadPCX_RW(rw) : nullptr;
        // IMG_LoadPCX_RW leaves the stream open, so it is closed here, before the surface check,
        // and a failed load does not leak it.
        if (rw != nullptr) SDL_RWclose(rw);
        if (surface == nullptr) return state.SkipWithError("IMG_LoadPCX_RW failed");
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}

BENCHMARK_CAPTURE(BM_LoadPcxImage, flat, "flat.pcx");
BENCHMARK_CAPTURE(BM_SdlImageLoadPcx, flat, "flat.pcx");
BENCHMARK_CAPTURE(BM_LoadPcxImage, photo, "photo.pcx");
BENCHMARK_CAPTURE(BM_SdlImageLoadPcx, photo, "photo.pcx");

}  // namespace
