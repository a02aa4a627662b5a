// inkcraft's graphics library in one include: the display and its palettes, raster drawing,
// Korean and Latin text, mouse and keyboard, and the library's data files.
//
// This is the one file that names the library's headers; a program includes only this one.
// The virtual PC under the library boots from its settings (INK_HOST, ...) on first use, so
// gfx_open is all a program calls to start.
#pragma once

#include "gfx/display/back_buffer.h"      // present() and clear_back()
#include "gfx/display/palette.h"          // default and current palette, darken table
#include "gfx/display/palette_effects.h"  // grey, brightness and tinted looks
#include "gfx/display/screen.h"           // the Screen record, gfx_open and gfx_close
#include "gfx/display/screenshot.h"       // the screen or the back buffer saved as PCX or PNG
#include "gfx/display/vesa.h"             // the VESA BIOS: detection, modes, banks
#include "gfx/error.h"                    // why a call failed; the library's own lines
#include "gfx/files/archive.h"            // the resource archive
#include "gfx/files/carried_recording.h"  // the recording a GIF, PNG or video carries
#include "gfx/files/data_files.h"         // where the library's own data files are found
#include "gfx/files/directory.h"          // directory listings by DOS pattern
#include "gfx/files/pen_check.h"          // checking outside bytes as a pen recording
#include "gfx/files/pen_file.h"           // the pen recording file
#include "gfx/files/sprite_bank.h"        // the sprite bank file
#include "gfx/input/console.h"            // console keys, the request to end
#include "gfx/input/events.h"             // the event queue: keys, mouse, the request to end
#include "gfx/input/keyboard.h"           // the held-key interrupt handler
#include "gfx/input/mouse.h"              // the mouse
#include "gfx/raster/panels.h"            // framed panels and buttons
#include "gfx/raster/pcx.h"               // 256-colour PCX images
#include "gfx/raster/primitives.h"        // pixels, lines, rectangles, darkening
#include "gfx/raster/sprites.h"           // transparent, keyed, darkened and masked blits
#include "gfx/raster/transitions.h"       // wipes, dissolves, mosaic, shifts, jitter
#include "gfx/text/entry.h"               // the text entry field
#include "gfx/text/fonts.h"               // the font store
#include "gfx/text/hangul.h"              // glyphs: Hangul composition, Latin glyphs
#include "gfx/text/johab.h"               // johab("한글") literals
#include "gfx/text/text.h"                // text with effects
#include "gfx/time/clock.h"               // delays, the time of day
#include "gfx/window/window.h"            // the window's title, scale and full screen
