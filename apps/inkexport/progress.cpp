// Progress bar on standard error.
#include "apps/inkexport/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int WIDTH = 40;  // cells of the bar

}  // namespace

ProgressBar progress_for_stderr() {
    ProgressBar bar;
    bar.on = ::isatty(2) == 1;
    return bar;
}

void progress_update(ProgressBar& bar, double fraction) {
    if (!bar.on) return;
    if (!(fraction >= 0)) fraction = 0;
    if (fraction > 1) fraction = 1;
    int percent = static_cast<int>(fraction * 100);
    if (percent == bar.shown) return;
    bar.shown = percent;
    char cells[WIDTH + 1];
    int full = percent * WIDTH / 100;
    for (int i = 0; i < WIDTH; ++i) cells[i] = i < full ? '#' : '.';
    cells[WIDTH] = '\0';
    std::fprintf(stderr, "\rinkexport [%s] %3d%%", cells, percent);
    std::fflush(stderr);
}

void progress_clear(ProgressBar& bar) {
    if (!bar.on || bar.shown < 0) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    bar.shown = -1;
}
