// The DOS console's keyboard, and the machine's request to end.
#pragma once

// Non-zero when a key stroke waits in the console input (DOS INT 21h 0Bh).
int key_waiting();
// The next key byte, without echo (DOS INT 21h 08h); 0 then the scan code for keys without one.
int read_key();
// True once the machine asks the program to end (window closed, SIGINT, SIGTERM or SIGHUP).
bool quit_requested();
// The signal that asked the program to end (SIGINT, SIGTERM or SIGHUP), 0 when none did.
int quit_signal();
// True when the window's display was lost (its X server gone): the program was asked to end,
// and ends with status 1.
bool display_lost();
// True once a file that the machine writes of its own accord (INK_LAST_FRAME) could not be
// written; it was said on standard error, and the program ends with status 1.
bool output_lost();
