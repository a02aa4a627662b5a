// The window's title, scale and full screen, asked of the machine's host.
#include "gfx/window/window.h"

#include "platform/pc.h"

bool set_window_title(const char* title) {
    return pc::set_window_title(title);
}

bool set_window_scale(int scale) {
    return pc::set_window_scale(scale);
}

bool set_fullscreen(bool on) {
    return pc::set_fullscreen(on);
}
