// The open display: the Screen record, start-up and shutdown.
#pragma once

#include <cstdint>

struct Screen {
    int32_t width = 0;            // pixels per row
    int32_t height = 0;           // rows
    int32_t size = 0;             // width × height, the byte size of every full-screen buffer
    uint8_t* back = nullptr;      // back buffer, all drawing goes here
    uint8_t* backdrop = nullptr;  // saved or loaded background, same layout
    int32_t* rows = nullptr;      // rows[y] = y × width
    int32_t bank_count = 0;       // whole 64 KB banks in one frame
    int32_t bank_tail = 0;        // bytes of the last, partial bank
    int32_t bank_shift = 0;       // bank number to window position
    int32_t current_bank = 100;   // bank last selected; 100 is no real bank
    uint8_t* window = nullptr;    // the 64 KB display window at physical A0000h
};

// The one display of the library.
extern Screen screen;

// Resets the current palette to the default one and opens the display in `mode` (a VESA mode
// number or 13h). 0 when the display is open, -1 when it could not be opened; a display that
// failed to open has width and height 0 and never writes video memory.
int gfx_open(int mode);
// Sets the mode and builds the display state with the current palette; 0 or -1 as gfx_open.
int gfx_init(int mode);
// Back to text mode 3; releases the buffers and the loaded PCX image.
void gfx_close();
// INT 10h 00h.
void bios_set_mode(int mode);
