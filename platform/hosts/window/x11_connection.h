// The window host's watch on its connection to the X server. Left to itself, Xlib answers a
// broken connection by ending the process at once: the exit handlers then shut the window down
// over the dead connection, which waits for ever, and the drawing in memory is never saved.
#pragma once

struct SDL_Window;

namespace pc {

// Where `window` is shown through X11, a broken connection to the X server from now on calls
// `lost` (which may not call SDL again) and lets the SDL call under way return, so that the
// program can save its work and end; where the X library cannot let it return, the process
// ends (status 1) after `lost`. False where the window is not an X11 one.
bool watch_x11_connection(SDL_Window* window, void (*lost)());

}  // namespace pc
