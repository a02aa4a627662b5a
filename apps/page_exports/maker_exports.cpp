// What the maker's page asks of inkcraft: whether it records now, so that the page shows the
// buttons a screen without a keyboard or a mouse needs then ("q" and clear).
#include <emscripten.h>

#include "apps/pen/pen.h"

extern "C" EMSCRIPTEN_KEEPALIVE int ink_recording() {
    return pen_recording() ? 1 : 0;
}
