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
    const int percent = progress_step(bar, fraction);
    if (percent < 0) return;
    char cells[WIDTH + 1];
    // Rounded down, so the last cell fills only at 100: 99 percent gives 39 cells.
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
    // Forgetting the percentage lets a later update draw the bar again, even at the same value. An
    // already cleared bar returns above without output.
    bar.shown = -1;
}
