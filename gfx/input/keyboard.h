// A replacement keyboard interrupt handler (IRQ 1, vector 9) that keeps nine held-key flags.
// While it is installed, keys never reach the BIOS: the console input stays empty.
#pragma once

#include <cstdint>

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

// Clears key_state, saves the vector-9 handler in place and installs kbd_handler.
void kbd_install();
// Puts the saved handler back. The flags keep their last values.
void kbd_remove();
// The interrupt routine: one controller byte per call, acknowledged to the interrupt controller.
void kbd_handler();
