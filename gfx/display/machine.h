// Console keyboard, delays and the machine's request to end.
#pragma once

// Non-zero when a key stroke waits in the console input (DOS INT 21h 0Bh).
int key_waiting();
// The next key byte, without echo (DOS INT 21h 08h); 0 then the scan code for keys without one.
int read_key();
// Waits at least `ms` milliseconds.
void delay_ms(unsigned ms);
// The seconds field (0-59) of the time of day (DOS INT 21h 2Ch).
int time_of_day_seconds();
// True once the machine asks the program to end (window closed, SIGINT or SIGTERM).
bool quit_requested();
