// What both programs' pages ask of the WebAssembly besides running the program: whether bytes
// are a recording, whether a name can be one.
#include <emscripten.h>

#include <cstdint>

#include "gfx/files/pen_check.h"

extern "C" {

// Null for a recording the player and the maker can take, else one line saying why not.
EMSCRIPTEN_KEEPALIVE const char* ink_recording_problem(const uint8_t* bytes, uint32_t size) {
    uint32_t samples = 0;
    PenCheck result = pen_file_check(bytes, size, samples);
    return result == PenCheck::ok ? nullptr : pen_check_message(result);
}

// The number of samples in a recording's header (0 when it has none).
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_samples(const uint8_t* bytes, uint32_t size) {
    uint32_t samples = 0;
    pen_file_check(bytes, size, samples);
    return samples;
}

EMSCRIPTEN_KEEPALIVE int ink_name_ok(const char* name) {
    return pen_name_ok(name) ? 1 : 0;
}

}  // extern "C"
