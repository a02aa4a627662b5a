// Checking outside bytes before they are taken as a pen recording: files added to the web
// page's storage, recordings fetched for its player.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PenCheck {
    ok,
    short_header,   // fewer bytes than a header
    not_recording,  // the header's labels are not those of a pen recording
    empty,          // a header that promises no samples
    too_many,       // more samples than a recording can hold
    truncated,      // fewer samples than the header promises
    trailing,       // bytes after the last sample
};

// What `size` bytes at `bytes` are, as a pen recording file; `samples` receives the header's
// count when there is a header.
PenCheck pen_file_check(const uint8_t* bytes, size_t size, uint32_t& samples);
// One line a person understands, for each result.
const char* pen_check_message(PenCheck result);

// True when `name` can be a recording's name in the working directory: 1 to 12 characters of
// letters, digits and "._-", not starting with a dot; no path, no device, nothing hidden.
bool pen_name_ok(const char* name);
