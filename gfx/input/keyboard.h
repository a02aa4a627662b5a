// A replacement keyboard interrupt handler (IRQ 1, vector 9) that keeps nine held-key flags and
// whether each key is held. While it is installed, keys never reach the BIOS: the console input
// stays empty.
#pragma once

#include <cstdint>

#include "../../platform/key_table.h"  // beside, wherever the headers are installed

// Every key of the machine's keyboard by name: KEY_ESC, KEY_F1, KEY_A, KEY_1, KEY_MINUS, ... (one
// for each key of INK_NAMED_KEYS and INK_CHAR_KEYS in platform/key_table.h), valued its set-1
// make code, as the handler reads it from the controller (the break code is the make code +
// 80h). A grey key sent with an E0h prefix has the make code of its counterpart on the main
// block or keypad: KEY_UP equals KEY_KP8, KEY_RCTRL equals KEY_CTRL.
#define INK_NAMED_KEY_ENUMERATOR(id, name, scan, ascii, extended) KEY_##id = scan,
#define INK_CHAR_KEY_ENUMERATOR(id, plain, shifted, scan) KEY_##id = scan,
enum KeyName : uint8_t {
    INK_NAMED_KEYS(INK_NAMED_KEY_ENUMERATOR) INK_CHAR_KEYS(INK_CHAR_KEY_ENUMERATOR)
};
#undef INK_NAMED_KEY_ENUMERATOR
#undef INK_CHAR_KEY_ENUMERATOR

// 1 while the key is held, 0 otherwise. Written by the handler at interrupt time, one aligned
// 32-bit store per flag, so the main loop may read them at any moment without a lock.
struct KeyFlags {
    volatile int32_t key_up;
    volatile int32_t key_down;
    volatile int32_t key_left;
    volatile int32_t key_right;
    volatile int32_t key_alt;   // left or right Alt
    volatile int32_t key_ctrl;  // left or right Ctrl
    volatile int32_t key_space;
    volatile int32_t key_enter;  // main or keypad Enter
    volatile int32_t key_esc;
};

extern KeyFlags key_flags;
// The last byte read from the keyboard controller.
extern volatile uint8_t last_scan;
// Indexed by controller byte (make and break codes apart): 1 once that byte has arrived since
// kbd_install, which clears the table.
extern volatile uint8_t key_state[256];

// True while the key whose make code is `key` (a KEY_* constant) is held, as the handler has
// seen its make and break codes since kbd_install; false for any value that is no make code
// (0, 80h and above).
bool key_held(int key);
// True while any key is held.
bool any_key_held();

// Clears key_state and the held keys, saves the vector-9 handler in place and installs kbd_handler.
void kbd_install();
// Puts the saved handler back. The flags keep their last values.
void kbd_remove();
// The interrupt routine: one controller byte per call, acknowledged to the interrupt controller.
void kbd_handler();
