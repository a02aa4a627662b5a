// A one-line progress bar on standard error, drawn only when standard error is a terminal.
#pragma once

struct ProgressBar {
    bool on = false;  // draw at all
    int shown = -1;   // the percentage drawn last, -1 before the first
};

// A bar that draws when standard error is a terminal.
ProgressBar progress_for_stderr();
// Redraws the bar for `fraction` (0 to 1) when its percentage changes.
void progress_update(ProgressBar& bar, double fraction);
// Removes the bar from the terminal line.
void progress_clear(ProgressBar& bar);
