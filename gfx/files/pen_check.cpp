// Checking outside bytes before they are taken as a pen recording.
#include "gfx/files/pen_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "gfx/error.h"
#include "gfx/files/pen_file.h"
#include "platform/replace_file.h"
#include "platform/shown_name.h"

namespace {

constexpr size_t HEADER_BYTES = PEN_HEADER_BYTES;

bool label_at(const uint8_t* bytes, size_t offset, const char* label, size_t length) {
    return std::memcmp(bytes + offset, label, length) == 0;
}

}  // namespace

PenCheck pen_check_header(const uint8_t* header, uint64_t size) {
    PenCheck c;
    if (!header || size < HEADER_BYTES) return c;
    c.header = true;
    // The title with its zero byte, and the two labels written with every recording.
    c.labels = label_at(header, offsetof(PenHeader, title), PEN_TITLE, sizeof PenHeader::title) &&
               label_at(header, offsetof(PenHeader, sprite_label), PEN_SPRITE_LABEL,
                        sizeof PenHeader::sprite_label) &&
               label_at(header, offsetof(PenHeader, data_label), PEN_DATA_LABEL,
                        sizeof PenHeader::data_label);
    c.promised = pen_count_in(header);
    const uint64_t whole = (size - HEADER_BYTES) / PEN_RECORD_BYTES;
    c.held = uint32_t(whole > uint64_t(PEN_RECORD_MAX) ? PEN_RECORD_MAX : whole);
    uint32_t n = c.promised < c.held ? c.promised : c.held;
    c.samples = n > uint32_t(PEN_RECORD_MAX) ? uint32_t(PEN_RECORD_MAX) : n;
    c.trailing = c.promised <= uint32_t(PEN_RECORD_MAX) &&
                 size > HEADER_BYTES + uint64_t{c.promised} * PEN_RECORD_BYTES;
    return c;
}

PenCheck pen_file_check(const uint8_t* bytes, size_t size) {
    const Carrier kind = carrier_of(bytes, size);
    if (kind == Carrier::none) return pen_check_header(bytes, size);
    return pen_carried_check(kind, find_carried_recording(bytes, size));
}

PenCheck pen_carried_check(Carrier kind, const CarriedRecording& found) {
    PenCheck c;
    bool plain = false;
    if (found.fault == CarriedFault::none) {
        c = pen_check_header(found.bytes.data(), found.bytes.size());
        plain = c.header && !pen_check_odd(c);
    }
    c.carrier = kind;
    c.carried = found.fault;
    c.carried_version = found.version;
    // An export carries the recording it played, as a plain one: anything else was not made so.
    if (found.fault == CarriedFault::none && !plain) c.carried = CarriedFault::refused;
    return c;
}

namespace {

// Where the recording `c` checks is odd: "its header's labels are not a recording's; ...".
std::string odd_parts(const PenCheck& c) {
    std::string what;
    auto add = [&](const std::string& part) { what += (what.empty() ? "" : "; ") + part; };
    if (!c.labels) add("its header's labels are not a recording's");
    if (c.promised > uint32_t(PEN_RECORD_MAX)) {
        add("it promises " + std::to_string(c.promised) + " samples, more than 800,000");
    }
    if (c.held < c.promised && c.held < uint32_t(PEN_RECORD_MAX)) {
        add("it holds only " + std::to_string(c.held) + " of the samples it promises");
    }
    if (c.trailing) add("bytes follow its last sample");
    return what;
}

constexpr char SHORT_TEXT[] = "it is shorter than a recording's 53-byte header";

}  // namespace

bool pen_check_odd(const PenCheck& c) {
    return c.header && c.carrier == Carrier::none &&
           (!c.labels || c.promised > uint32_t(PEN_RECORD_MAX) || c.held < c.promised ||
            c.trailing);
}

std::string pen_check_message(const PenCheck& c) {
    if (c.carried == CarriedFault::refused) {
        return carried_fault_message(c.carrier, c.carried, c.carried_version) +
               (c.header ? odd_parts(c) : SHORT_TEXT);
    }
    if (c.carried != CarriedFault::none) {
        return carried_fault_message(c.carrier, c.carried, c.carried_version);
    }
    if (!c.header) return std::string("is not a pen recording: ") + SHORT_TEXT;
    if (!pen_check_odd(c)) return "";
    const std::string what = odd_parts(c);
    return std::string(c.labels ? "is an odd pen recording" : "is not a pen recording") + " (" +
           what + "): " + std::to_string(c.samples) + " samples are played";
}

int read_pen_recording(const char* name, std::string& failure, RecordingSource from,
                       RecordingNeed need) {
    PenCheck check;
    const bool standard_input = from == RecordingSource::any && std::strcmp(name, "-") == 0;
    // Standard input names its file as /dev/stdin does, so that no output replaces it either.
    if (from == RecordingSource::any) replace_note_input(standard_input ? "/dev/stdin" : name);
    int loaded = -1;
    if (standard_input) {
        loaded = load_pen_fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0), &check);
    } else if (from == RecordingSource::any) {
        loaded = load_pen_file(name, &check);
    } else {
        loaded = load_regular_pen_file(name, &check);
    }
    const int error = errno;
    if (loaded == 0 && need == RecordingNeed::samples && check.samples == 0) {
        failure = shown_name(name) + " " + PEN_NO_SAMPLES_TEXT;
        gfx_set_error(failure);
        errno = 0;
        return -1;
    }
    if (loaded == 0 && pen_check_odd(check)) {
        gfx_message(GfxMessageStream::error, shown_name(name) + " " + pen_check_message(check));
    }
    if (loaded != 0) {
        failure = error != 0 ? "cannot read " + shown_name(name) + ": " + std::strerror(error)
                             : shown_name(name) + " " + pen_check_message(check);
        gfx_set_error(failure);
    }
    errno = error;
    return loaded;
}

int load_pen_file_saying(const char* name, RecordingSource from, RecordingNeed need) {
    std::string failure;
    const int loaded = read_pen_recording(name, failure, from, need);
    const int error = errno;
    if (loaded != 0) gfx_message(GfxMessageStream::error, failure);
    errno = error;
    return loaded;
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
