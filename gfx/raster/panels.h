// Framed panels: a one-pixel border round a filled interior, with content centred inside.
//
// Corners are inclusive and are not reordered: the border lines are the same in any order, but
// the fill is inset from the corners as given, so it lies inside the border only when x1 < x2
// and y1 < y2. Colours are palette indices (low 8 bits). Everything is clipped to the screen.
#pragma once

#include <cstdint>

// The frame and the message centred in it (drawn as it stands, percent signs included): the
// text starts at x1 + (x2 - x1 - 8n) / 2, y1 + (y2 - y1 - 16) / 2 for a text of n bytes.
void text_panel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int border, int fill,
                int text_colour, const char* message);
// The frame and the title centred on its top edge (rows y1 to y1 + 15).
void titled_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int border, int fill,
                int text_colour, const char* title);
// A titled_box title bar on rows y1 to y1 + 16, row y1 + 17 untouched, and a body frame from
// row y1 + 18 to y2.
void title_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int bar_border, int bar_fill,
                  int title_colour, int body_border, int body_fill, const char* title);
// The frame and a w × h sprite (blit_sprite, 0 transparent) at x1 + (x2 - x1 - w) / 2 + 1,
// y1 + (y2 - y1 - h) / 2 + 1.
void sprite_panel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t h, int border,
                  int fill, const uint8_t* pixels);
