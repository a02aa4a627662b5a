// The window host's watch on its X connection, kept apart from the host: the X headers that
// SDL_syswm.h brings define macros (None, Status, KeyPress) that clash with the host's names.
#include "platform/hosts/window/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace pc {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

void (*on_lost)() = nullptr;

int connection_broken(Display*) {
    if (on_lost) on_lost();
    on_lost = nullptr;  // once
    return 0;
}

// Returning, where Xlib's own would end the process: the display is marked dead and each later
// call on it returns at once.
void go_on(Display*, void*) {}

}  // namespace

bool watch_x11_connection(SDL_Window* window, void (*lost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // The X library SDL has loaded, whether it linked it or opened it itself.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return false;
    using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    auto set_handler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"));
    // From libX11 1.7 on; without it the process ends after `lost`.
    auto set_exit_handler = reinterpret_cast<SetExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
    if (!set_handler) return false;
    on_lost = lost;
    set_handler(connection_broken);
    if (set_exit_handler) set_exit_handler(info.info.x11.display, go_on, nullptr);
    return true;
}

#else

bool watch_x11_connection(SDL_Window*, void (*)()) {
    return false;
}

#endif

}  // namespace pc
