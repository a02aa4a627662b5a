// Pictures out: the screen or the back buffer saved as a PCX or a PNG file.
//
// The screen is what video memory shows now (what the last present() copied there, and anything
// an effect drew since); the back buffer is what the next present() would show. Either is saved
// whole, in the colours the DAC holds now. Each file is written whole in place of an earlier one
// (a temporary beside it, renamed over it; platform/replace_file.h says what is refused: a
// folder, a device, the program's own inputs, a file this user may not write). 0 when saved;
// -1 with errno and gfx_error saying why, and an earlier file as it was.
#pragma once

int save_screen_pcx(const char* name);
int save_screen_png(const char* name);
int save_back_pcx(const char* name);
int save_back_png(const char* name);
