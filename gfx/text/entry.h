// The one-line text entry field and the file-name prompt built on it.
#pragma once

#include <cstdint>

inline constexpr int ENTRY_BUFFER_BYTES = 100;
inline constexpr int FILE_NAME_BYTES = 13;  // a DOS 8.3 name of up to 12 characters and a zero

// The text of the last entry, zero-terminated and zero-filled; kept until the next one starts.
extern char entry_buffer[ENTRY_BUFFER_BYTES];
// The name typed at the last file-name prompt.
extern char file_name[FILE_NAME_BYTES];

// Reads up to `max` characters (1 to 99; others are held to that range) from the console into
// entry_buffer, drawing them with the Latin font in cells of 8 × 16 from (x, y) and a blinking
// underscore in the next cell. Enter ends the input, as does the max-th character; Backspace
// takes the last character back. Only the printable ASCII characters ('!' to '~') are stored and
// drawn: Space (a file name holds none), the other control keys (Esc, Tab, ...), bytes of 128 or
// more and the keys without a character (arrows, function keys: a 0 and their scan code) are
// ignored. The input also ends when the machine asks the program to end.
void text_entry(int32_t x, int32_t y, int text_colour, int background, int max);
// Draws `prompt` in a panel and an input box under it, takes up to 12 characters and copies
// them into file_name.
void ask_file_name(const char* prompt);
