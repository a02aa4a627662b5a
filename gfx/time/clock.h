// The clock: delays and the time of day.
#pragma once

// Waits at least `ms` milliseconds.
void delay_ms(unsigned ms);
// The seconds field (0-59) of the time of day (DOS INT 21h 2Ch).
int time_of_day_seconds();
