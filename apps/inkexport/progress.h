// A one-line progress bar on standard error, drawn only when standard error is a terminal (in
// the page, the percentage is told to the page instead).
#pragma once

struct ProgressBar {
    bool on = false;  // draw at all
    int shown = -1;   // the percentage drawn last, -1 before the first
};

// The whole percentage of `fraction` (clamped to 0 to 1) when the bar is on and it differs from
// the one shown, which it then becomes; -1 when there is nothing new to show.
inline int progress_step(ProgressBar& bar, double fraction) {
    if (!bar.on) return -1;
    if (!(fraction >= 0)) fraction = 0;
    if (fraction > 1) fraction = 1;
    const int percent = static_cast<int>(fraction * 100);
    if (percent == bar.shown) return -1;
    bar.shown = percent;
    return percent;
}

// A bar that draws when standard error is a terminal.
ProgressBar progress_for_stderr();
// Redraws the bar for `fraction` (0 to 1) when its percentage changes.
void progress_update(ProgressBar& bar, double fraction);
// Removes the bar from the terminal line.
void progress_clear(ProgressBar& bar);
