// Whole-screen looks made by uploading a changed copy of the current palette. The current
// palette itself is never changed, so set_palette(current_palette) undoes any of them.
#pragma once

// Grey scale: each entry becomes (30 R + 59 G + 11 B) / 100 in all three channels.
void palette_grey();
// Every channel times percent / 100, at most 63; 100 leaves the look as it is. A negative
// percent is taken as 0 (black).
void palette_brightness(int percent);
// One channel kept, the other two scaled to two thirds.
void palette_tint_red();
void palette_tint_green();
void palette_tint_blue();
