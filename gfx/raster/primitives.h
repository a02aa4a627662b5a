// Pixels, spans, rectangles and straight lines in the back buffer, and two rectangle hit tests.
//
// Coordinates are signed, (0, 0) top-left; corners and ends are inclusive. A colour is a palette
// index of which the low 8 bits are used. Each operation has its own clipping rule, given with
// it; nothing ever writes outside the back buffer.
#pragma once

#include <cstdint>

// One pixel, only if it is on the screen.
void put_pixel(int32_t x, int32_t y, int colour);
// Row y from x1 to x2, either order, clipped exactly to the screen; one byte-fill.
void hline(int32_t x1, int32_t x2, int32_t y, int colour);
// Column x from y1 to y2, either order; rows off the screen are skipped.
void vline(int32_t x, int32_t y1, int32_t y2, int colour);
// The rectangle between two opposite corners, any order, each row clipped as hline.
void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour);
// A w × h box with top-left corner (x, y), tested pixel by pixel; w or h <= 0 draws nothing.
void fill_box(int32_t x, int32_t y, int32_t w, int32_t h, int colour);

// The straight line from (x1, y1) to (x2, y2): walked from the left end (a vertical line from
// the first end given), max(|dx|, |dy|) + 1 pixels, ending exactly on the other end. Pixels
// of the walk that fall off the screen are skipped.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour);
// The pixels of the same line copied from `source`, a full-screen buffer of the back
// buffer's layout.
void copy_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* source);
// The pixels of the same line darkened through the darken table.
void darken_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Darkens one pixel, only if it is on the screen.
void darken_pixel(int32_t x, int32_t y);
// Darkens every on-screen pixel from (x1, y1) to (x2, y2) once; the corners are not reordered,
// so x1 > x2 or y1 > y2 darkens nothing.
void darken_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// 1 when the rectangles with corners (x1, y1), (x2, y2) and (x3, y3), (x4, y4) share at least
// one pixel (edges are inclusive), else 0.
int rects_overlap(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4);
// 1 when (px, py) lies in the rectangle with corners (x1, y1), (x2, y2), border included.
int point_in_rect(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
