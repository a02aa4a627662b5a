// The default palette, the current palette, the DAC and the darken table.
#pragma once

#include <cstdint>

// 256 entries of red, green, blue; 6-bit values.
using Palette = uint8_t[768];

extern const Palette default_palette;
extern Palette current_palette;
extern uint8_t darken_table[256];

// Uploads a palette to the DAC (ports 3C6h, 3C8h, 3C9h).
void set_palette(const uint8_t* p);
void upload_default_palette();
// Reads the 256 entries the DAC holds now into the 768 bytes at p (ports 3C7h, 3C9h): the
// colours on the screen, however they were set. Never fails.
void get_palette(uint8_t* p);
// Reads a 768-byte palette file into the current palette and uploads it; a missing or short
// file changes nothing. Each value keeps its low six bits, as the DAC does.
void load_palette_file(const char* name);
// Shifts 768 eight-bit values right by two, in place, and uploads them.
void set_palette_8bit(uint8_t* p);
// |2R(a) - R(b)| + |2G(a) - G(b)| + |2B(a) - B(b)| over palette p.
int colour_distance(int a, int b, const uint8_t* p);
// darken_table[i] = the default-palette colour nearest to half of colour i.
void build_darken_table();
// As build_darken_table over the palette the DAC holds now (read back through ports 3C7h and
// 3C9h), however it was set: darken_table[i] = the colour of the palette now set nearest to
// half of its colour i. Never fails; about 65,000 distances, so once per palette, not per frame.
void build_darken_table_current();
