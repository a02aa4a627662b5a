// The headless host's input script: timed keyboard and mouse events, one per line.
//
//   # a comment, here or after an event; blank lines are ignored
//   <time> <event> [arguments]   # a comment
//
// A comment runs from "#" to the end of the line, and the blanks before it are not part of the
// event (so "#" cannot be typed by a script).
// <time> is milliseconds since power-on, or +N for N milliseconds after the previous line.
// Events: move X Y (pointer over picture pixel X, Y), press B / release B / click B (B is left,
// right or middle; click releases 100 ms later), key NAME (press and release; a single
// character or a name of NAMED_KEYS in platform/input.h), keydown NAME,
// keyup NAME, type TEXT (one key per character of the rest of the line), capture FILE (a PNG of
// the picture, written into INK_CAPTURE_DIR or the working directory), close (asks the program to
// end, as closing the window does).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

namespace pc {

struct ScriptEvent {
    enum class Kind { move, button, key, capture, close };
    uint64_t time_ns = 0;
    Kind kind = Kind::move;
    int x = 0, y = 0;   // move
    int button = 0;     // button: bit number
    bool down = false;  // button, key
    Key key;            // key
    std::string file;   // capture
};

// Parses a script. On an error returns false with "line N: what is wrong" in `error`. Bytes
// that would break a message (NUL, other control bytes) are written in it as \xNN or as
// "byte 0xNN".
bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);

enum class ScriptRead { ok, unreadable, bad };
// Reads and parses the script file at `path` (a regular file, a pipe, a device) a line at a time:
// `unreadable` with the system's reason in `error`, `bad` with "line N: what is wrong" as
// parse_script gives it. A line past 4096 characters is refused as soon as it is read, so
// neither a line without end nor a file without line ends is read without bound.
ScriptRead read_script(const std::string& path, std::vector<ScriptEvent>& events,
                       std::string& error);

}  // namespace pc
