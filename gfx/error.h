// Why a call failed, in words, and the library's own lines.
//
// Every call that can fail keeps its own result (0 or -1, a PCX_ or RES_ code, a bool) and, when
// it fails, also leaves the reason here in one line: which file, what was wrong with it. The
// few lines the library says by itself (a font not found, a data file passed over, an odd
// recording, no VESA BIOS) go through one hook that a program may replace. One of each, global
// and not for threads, as the rest of the library.
#pragma once

#include <string>

// The last failure's message, without a line end: "cannot open 'a b.pcx': No such file or
// directory". "" until a call fails; a call that succeeds leaves it as it was, so read it right
// after the failure it explains. Valid until the next call that fails.
const char* gfx_error();
// Sets the message; every library call that fails does. A program's own layer may use it too.
void gfx_set_error(const std::string& message);
// Empties the message.
void gfx_clear_error();

// Where a line of the library goes unless a hook takes it.
enum class GfxMessageStream {
    error,   // standard error, after the program's name and ": "
    output,  // standard output, as it is: the display's start-up message "VESA BIOS Not Found !!!!"
};
// Takes every line the library says, `line` without the program's name or a line end; `user` is
// what was given with it.
using GfxMessageHook = void (*)(GfxMessageStream stream, const char* line, void* user);
// Every later line of the library goes to `hook` instead of its stream; null puts the streams
// back.
void set_gfx_message_hook(GfxMessageHook hook, void* user = nullptr);
// Says one line of the library: to the hook when one is set, else as gfx_print_message does.
void gfx_message(GfxMessageStream stream, const std::string& line);
// Writes a line where it goes without a hook: "<program>: <line>" on standard error, or the line
// itself on standard output (flushed). A hook may call it to pass a line on.
void gfx_print_message(GfxMessageStream stream, const char* line);
