// What every program's page asks of its module (the web build of any program on the library):
// the picture's size and pace; a way to end the program, as closing the window ends a native
// one, and to end it when its main has returned; and keys and buttons for a screen without a
// keyboard or a mouse: a text field types through the machine's keyboard, a button holds a
// mouse button.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/hosts/web/web.h"
#include "platform/input.h"
#include "platform/power.h"

// The picture's size in pixels (the canvas starts at it and follows the program's mode), and
// the machine's retraces a second: one frame each.
extern "C" EMSCRIPTEN_KEEPALIVE int ink_picture_width() {
    return pc::web_picture_size().width;
}
extern "C" EMSCRIPTEN_KEEPALIVE int ink_picture_height() {
    return pc::web_picture_size().height;
}
extern "C" EMSCRIPTEN_KEEPALIVE int ink_retrace_hz() {
    return pc::Config{}.retrace_hz;
}

extern "C" EMSCRIPTEN_KEEPALIVE void ink_close() {
    pc::web_hold(false);
    pc::request_close();
}

// Ends the program with `status` once its main has returned: the machine is switched off
// (its last picture stays on the canvas) and the page hears of the end.
extern "C" EMSCRIPTEN_KEEPALIVE void ink_exit(int status) {
    std::exit(status);
}

// A key pressed and released on the machine's keyboard, by the character it types ('\n' is
// Enter, '\b' Backspace), as an input script's `type` presses it. 0: no key types it.
extern "C" EMSCRIPTEN_KEEPALIVE int ink_key(int character) {
    const std::string name = character == '\n'   ? "Enter"
                             : character == '\b' ? "Backspace"
                                                 : std::string(1, char(character));
    pc::Key key;
    if (character <= 0 || character > 0x7e || !pc::key_by_name(name, key)) return 0;
    pc::press_key(key, 0);
    return 1;
}

// A mouse button (0 left, 1 right, 2 middle) down or up where the pointer is.
extern "C" EMSCRIPTEN_KEEPALIVE void ink_mouse_button(int bit, int down) {
    if (bit >= 0 && bit <= 2) pc::mouse_button(bit, down != 0);
}
