// Whole-screen effects on the back buffer, most of them revealing the backdrop buffer.
//
// The fan wipes and row dissolves run to the end on their own and present every step; the
// other effects are single steps that the caller repeats and presents itself. Random draws
// come from std::rand(), which the library never seeds, so a run repeats exactly.
//
// Lines off the screen: a row or column outside it is ignored (nothing changes), and a shift
// distance longer than its line is clamped to the line's length (the whole line turns 0).
// With no display open, every effect does nothing.
#pragma once

#include <cstdint>

// Black lines from the top-left corner, their far ends going down the right edge and then
// left along the bottom row: width + height lines, one present after each.
void fan_black_clockwise();
// As fan_black_clockwise, the far ends going right along the bottom row, then up the right edge.
void fan_black_anticlockwise();
// As the black fans, the lines copying the backdrop.
void fan_reveal_clockwise();
void fan_reveal_anticlockwise();

// Every row turns black once, in random order, with one present after each.
void dissolve_rows_black();
// Every row is restored from the backdrop once, in random order, with one present after each.
void dissolve_rows_reveal();
// Row y of the back buffer := row y of the backdrop.
void restore_row(int32_t y);

// The backdrop as squares of block × block pixels, each in the colour of the backdrop pixel at
// its top-left corner and cut at the screen's edges; block 1 copies the backdrop, block 0 or
// less does nothing.
void mosaic_from_backdrop(int32_t block);

// Row y moves n pixels left (right); colour 0 enters on the other side. n <= 0 does nothing.
void shift_row_left(int32_t y, int32_t n);
void shift_row_right(int32_t y, int32_t n);
// Column x moves n pixels up (down); colour 0 enters on the other side. n <= 0 does nothing.
void shift_column_up(int32_t x, int32_t n);
void shift_column_down(int32_t x, int32_t n);

// 10 passes of four shifts of 0 to 2 pixels on random lines: a row left, a row right, a
// column up, a column down (each distance drawn before its line).
void jitter_screen();
// Rows 0 to 199: even rows left, odd rows right, each by a random 0 or 1 pixel.
void jitter_rows();
// Columns 0 to 199: even columns up, odd columns down, each by a random 0 or 1 pixel.
void jitter_columns();
