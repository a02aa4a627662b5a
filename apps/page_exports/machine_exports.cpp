// The page's way to end a program in it, as closing the window ends a native one, and to end
// it when its main has returned.
#include <emscripten.h>

#include <cstdlib>

#include "platform/hosts/web/web.h"
#include "platform/input.h"

extern "C" EMSCRIPTEN_KEEPALIVE void ink_close() {
    pc::web_hold(false);
    pc::request_close();
}

// Ends the program with `status` once its main has returned: the machine is switched off
// (its last picture stays on the canvas) and the page hears of the end.
extern "C" EMSCRIPTEN_KEEPALIVE void ink_exit(int status) {
    std::exit(status);
}
