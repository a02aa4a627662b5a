// One queue of input events for a game loop: keys down and up, the mouse's motion and buttons,
// and the request to end, taken without waiting (poll_event) or waiting (wait_event).
//
// The queue is a copy of the input kept beside the other ways of reading it: taking an event
// takes nothing from the console (read_key), the keyboard handler (kbd_install, key_held) or
// the mouse driver (mouse_read), and reading those takes nothing from the queue, so a program
// may use any of them, together or not.
#pragma once

#include <cstdint>

enum EventType : uint8_t {
    EVENT_NONE,          // no event: what an Event holds before one is taken into it
    EVENT_KEY_DOWN,      // a key went down (again, as it repeats while held)
    EVENT_KEY_UP,        // a key went up
    EVENT_MOUSE_MOTION,  // the pointer moved to (x, y)
    EVENT_MOUSE_DOWN,    // a mouse button went down at (x, y)
    EVENT_MOUSE_UP,      // a mouse button went up at (x, y)
    EVENT_QUIT,          // the machine asks the program to end (as quit_requested says), once
};

struct Event {
    EventType type = EVENT_NONE;
    uint8_t scan = 0;       // key events: the key's make code, a KEY_* constant
    uint8_t character = 0;  // key events: the character typed (Shift, Caps Lock, Ctrl); 0 for none
    bool extended = false;  // key events: a grey key, sent with an E0h prefix (KEY_UP, not KEY_KP8)
    int32_t x = 0, y = 0;   // mouse events: the pointer's pixel of the current mode's picture
    int32_t button = 0;     // EVENT_MOUSE_DOWN and _UP: 0 left, 1 right, 2 middle
};

// The most events the queue holds (since the machine powered on); when it is full, a new
// event drops the oldest, but never EVENT_QUIT. Motions one after another, not taken between,
// are kept as one.
constexpr int EVENT_QUEUE_SIZE = 256;

// Takes the oldest event waiting into `event`: true, or false (with `event` unchanged) when
// none waits. Never waits, never fails.
bool poll_event(Event& event);
// Waits until an event comes and takes it: true. False, at once, when none waits and the
// request to end has been made (its EVENT_QUIT taken already), as no event would ever come.
bool wait_event(Event& event);
