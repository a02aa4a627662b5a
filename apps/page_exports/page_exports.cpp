// What both programs' pages ask of the WebAssembly besides running the program: whether bytes
// are a recording, what is odd about one, whether a name can be one.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "gfx/files/pen_check.h"

namespace {

// The last line given to the page, kept until the next.
std::string said;

const char* say(const std::string& line) {
    said = line;
    return said.c_str();
}

}  // namespace

extern "C" {

// Null for bytes the player and the maker take (played as inkshow plays them), else one line
// saying why not.
EMSCRIPTEN_KEEPALIVE const char* ink_recording_problem(const uint8_t* bytes, uint32_t size) {
    const PenCheck check = pen_file_check(bytes, size);
    return pen_check_playable(check) ? nullptr : say(pen_check_message(check));
}

// Null for a plain recording; else one line of what is odd about bytes that are still played
// (to follow the recording's name, as the programs say it).
EMSCRIPTEN_KEEPALIVE const char* ink_recording_notice(const uint8_t* bytes, uint32_t size) {
    const PenCheck check = pen_file_check(bytes, size);
    return pen_check_odd(check) ? say(pen_check_message(check)) : nullptr;
}

// The number of samples a replay of the bytes takes (0 when they are not played).
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_samples(const uint8_t* bytes, uint32_t size) {
    return pen_file_check(bytes, size).samples;
}

EMSCRIPTEN_KEEPALIVE int ink_name_ok(const char* name) {
    return pen_name_ok(name) ? 1 : 0;
}

}  // extern "C"
