// Checking outside bytes before they are taken as a pen recording.
#include "gfx/files/pen_check.h"

#include <cstring>

#include "gfx/files/pen_file.h"

namespace {

constexpr size_t HEADER_BYTES = 53;

bool label_at(const uint8_t* bytes, size_t offset, const char* label, size_t length) {
    return std::memcmp(bytes + offset, label, length) == 0;
}

}  // namespace

PenCheck pen_file_check(const uint8_t* bytes, size_t size, uint32_t& samples) {
    samples = 0;
    if (!bytes || size < HEADER_BYTES) return PenCheck::short_header;
    // The title with its zero byte, and the two labels written with every recording.
    if (!label_at(bytes, 0, "PEN SIMULATION DATA", 20) || !label_at(bytes, 20, "SPRITE FILE", 11) ||
        !label_at(bytes, 44, "DATA:", 5)) {
        return PenCheck::not_recording;
    }
    samples = uint32_t{bytes[49]} | uint32_t{bytes[50]} << 8 | uint32_t{bytes[51]} << 16 |
              uint32_t{bytes[52]} << 24;
    if (samples == 0) return PenCheck::empty;
    if (samples > uint32_t(PEN_RECORD_MAX)) return PenCheck::too_many;
    uint64_t want = HEADER_BYTES + uint64_t{samples} * PEN_RECORD_BYTES;
    if (size < want) return PenCheck::truncated;
    if (size > want) return PenCheck::trailing;
    return PenCheck::ok;
}

const char* pen_check_message(PenCheck result) {
    switch (result) {
        case PenCheck::ok:
            return "a pen recording";
        case PenCheck::short_header:
            return "not a pen recording: shorter than a recording's 53-byte header";
        case PenCheck::not_recording:
            return "not a pen recording: its header does not begin with PEN SIMULATION DATA";
        case PenCheck::empty:
            return "an empty pen recording: it holds no samples";
        case PenCheck::too_many:
            return "not a pen recording: it promises more than 800,000 samples";
        case PenCheck::truncated:
            return "a truncated pen recording: it holds fewer samples than its header promises";
        case PenCheck::trailing:
            return "not a pen recording: bytes follow its last sample";
    }
    return "not a pen recording";
}

bool pen_name_ok(const char* name) {
    if (!name) return false;
    size_t n = std::strlen(name);
    if (n == 0 || n > 12 || name[0] == '.') return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
        if (!fine) return false;
    }
    return true;
}
