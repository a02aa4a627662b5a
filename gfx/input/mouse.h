// The mouse through the DOS mouse driver (INT 33h).
#pragma once

#include <cstdint>

// The last reading, in mouse units; all zero before the first mouse_read.
struct MouseState {
    int32_t buttons;  // bit 0 left, bit 1 right, bit 2 middle
    int32_t x;
    int32_t y;
};

extern MouseState mouse;

// Resets the driver and sets the ranges 0..xmax and 0..ymax. FFFFh with a driver, 0 without.
int mouse_init(int xmax, int ymax);
void mouse_set_range(int x1, int y1, int x2, int y2);
// Polls buttons and position into `mouse`.
void mouse_read();
void mouse_set_pos(int x, int y);
// 1: y < 4, 2: y > 8, 4: x < 4, 8: x > 8, from the last reading.
int mouse_edge_bits();
