// What both programs' pages ask of the WebAssembly besides running the program: whether bytes
// are a recording, whether a name can be one, the recording's layout and the machine's
// picture and pace, so that the page states none of them itself.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

#include "apps/pen/pen.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "platform/power.h"

namespace {

// The mode the programs draw in, as the card lists it.
pc::VideoMode picture_mode() {
    for (const pc::VideoMode& mode : pc::CardConfig{}.modes) {
        if (mode.number == PEN_DISPLAY_MODE) return mode;
    }
    return {};
}

}  // namespace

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

// The recording's layout: a header holding the sample count, then the samples.
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_header_bytes() {
    return sizeof(PenHeader);
}
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_count_offset() {
    return offsetof(PenHeader, count);
}
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_sample_bytes() {
    return PEN_RECORD_BYTES;
}
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_samples_max() {
    return PEN_RECORD_MAX;
}

// The whole samples that `size` bytes of a recording hold after its header (0 when they are
// shorter than a header), whatever the header's count says.
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_samples_held(uint32_t size) {
    return size < sizeof(PenHeader) ? 0 : (size - sizeof(PenHeader)) / PEN_RECORD_BYTES;
}

// The machine's picture, in pixels, and its retraces a second: one frame of a replay each.
EMSCRIPTEN_KEEPALIVE int ink_picture_width() {
    return picture_mode().width;
}
EMSCRIPTEN_KEEPALIVE int ink_picture_height() {
    return picture_mode().height;
}
EMSCRIPTEN_KEEPALIVE int ink_retrace_hz() {
    return pc::Config{}.retrace_hz;
}

}  // extern "C"
