// The window the picture is shown in, changed from the program: its title, its scale and full
// screen. Each is what a setting gives before it (docs/settings.md: the program's name for the
// title, INK_SCALE, Alt+Enter). The headless host has no window: each call returns false and
// changes nothing. In the web build the title is the page's; the page sizes the canvas and
// puts it in full screen, so the scale and full screen return false there.
#pragma once

// The window's title, UTF-8. False for a null title, or where there is no window.
bool set_window_title(const char* title);
// The picture at `scale` × its size, out of full screen; 0 the largest that fits the desktop,
// as INK_SCALE=0. False, and no change, for a negative scale, one larger than a window can be
// (25: 16,384 pixels), or where there is no window.
bool set_window_scale(int scale);
// Full screen (the picture at the largest scale that fits, centred on black) or back to the
// window. False where there is no window or the display refuses.
bool set_fullscreen(bool on);
