// What both programs' pages ask of the WebAssembly besides running the program: whether bytes
// are a recording, what is odd about one, whether a name can be one and the recording's
// layout, so that the page states none of them itself.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "apps/pen/strokes.h"
#include "gfx/files/carried_recording.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"

namespace {

// The last line given to the page, kept until the next.
std::string said;

const char* say(const std::string& line) {
    said = line;
    return said.c_str();
}

// The last list of strokes given to the page, kept until the next.
std::vector<uint32_t> strokes;

// The recording a GIF, PNG, MP4 or WebM carries, given to the page until the next call.
std::vector<uint8_t> carried;

}  // namespace

extern "C" {

// The length of the recording the bytes carry when they are a GIF, PNG, MP4 or WebM that carries
// a whole one (as every program reads it), its bytes at ink_recording_carried_bytes until the
// next call; 0 for anything else, which the page then takes as it is.
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_carried(const uint8_t* bytes, uint32_t size) {
    CarriedRecording found = find_carried_recording(bytes, size);
    carried = found.fault == CarriedFault::none ? std::move(found.bytes) : std::vector<uint8_t>{};
    return uint32_t(carried.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* ink_recording_carried_bytes() {
    return carried.data();
}

// The metadata tag a video made in the page carries the recording `bytes` in, as inkexport's
// videos do: its name at ink_recording_tag_name, its text (the payload in base64) returned.
EMSCRIPTEN_KEEPALIVE const char* ink_recording_tag(const uint8_t* bytes, uint32_t size) {
    return say(carried_tag_text(carried_payload(bytes, size)));
}
EMSCRIPTEN_KEEPALIVE const char* ink_recording_tag_name() {
    return CARRIED_TAG;
}

// Null for bytes the player and the maker take (played as inkshow plays them), else one line
// saying why not. A file that carries a recording is taken for it, so that it is said why one
// that carries none, or a damaged one, is not taken.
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

// Where the strokes among the samples a replay of the bytes takes begin (see stroke_starts):
// their number, the list itself at ink_recording_stroke_list until the next call.
EMSCRIPTEN_KEEPALIVE uint32_t ink_recording_strokes(const uint8_t* bytes, uint32_t size) {
    const uint32_t played = pen_file_check(bytes, size).samples;
    std::vector<PenRecord> samples(played);
    if (played > 0)
        std::memcpy(samples.data(), bytes + sizeof(PenHeader), played * sizeof(PenRecord));
    strokes = stroke_starts(samples.data(), played);
    return uint32_t(strokes.size());
}
EMSCRIPTEN_KEEPALIVE const uint32_t* ink_recording_stroke_list() {
    return strokes.data();
}

// The name field of a recording's header, up to its zero byte (empty when there is no header);
// the page shows it only when it is a name the programs take.
EMSCRIPTEN_KEEPALIVE const char* ink_recording_name(const uint8_t* bytes, uint32_t size) {
    static char name[sizeof(PenHeader::name) + 1];
    std::memset(name, 0, sizeof name);
    if (bytes && size >= sizeof(PenHeader)) {
        const uint8_t* field = bytes + offsetof(PenHeader, name);
        for (size_t i = 0; i < sizeof(PenHeader::name) && field[i]; ++i) name[i] = char(field[i]);
    }
    return name;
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

}  // extern "C"
