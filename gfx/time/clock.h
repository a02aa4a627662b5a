// The clock: delays, the time of day and the milliseconds a game loop counts.
#pragma once

#include <cstdint>

// Waits at least `ms` milliseconds.
void delay_ms(unsigned ms);
// The seconds field (0-59) of the time of day (DOS INT 21h 2Ch).
int time_of_day_seconds();
// Milliseconds since gfx_open (or the last ticks_reset) on the machine's clock: the real
// time on the window host, the virtual time on the headless host (so a scripted run counts the
// same every time). Before any gfx_open, since the machine powered on. Wraps after 2^32 ms
// (49.7 days). Never fails.
uint32_t ticks_ms();
// Starts ticks_ms from 0 now; gfx_open calls it.
void ticks_reset();
