// Checking outside bytes before they are taken as a pen recording: recordings the programs
// read, files added to the web page's storage, recordings fetched for its player. One rule on
// every side: bytes shorter than a header are refused; anything else is played, as the samples
// it holds up to its count and PEN_RECORD_MAX, and what is odd about it is said in one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What bytes are, as a pen recording file.
struct PenCheck {
    bool header = false;    // at least a header's 53 bytes: anything less is refused
    bool labels = false;    // the header's title and labels are those of a recording
    uint32_t promised = 0;  // the header's sample count
    uint32_t held = 0;      // whole samples after the header, counted up to PEN_RECORD_MAX
    uint32_t samples = 0;   // the samples that play: the whole ones held, up to the count and
                            // PEN_RECORD_MAX
    bool trailing = false;  // bytes after the last sample the count promises (a count within
                            // PEN_RECORD_MAX)
};

// The check of a recording of `size` bytes whose first min(size, 53) are at `header`.
PenCheck pen_check_header(const uint8_t* header, uint64_t size);
// The check of the `size` bytes at `bytes`.
PenCheck pen_file_check(const uint8_t* bytes, size_t size);
// True when the bytes are played, with or without something odd.
inline bool pen_check_playable(const PenCheck& c) {
    return c.header;
}
// True when there is something to say: wrong labels, a count above what the bytes hold or above
// PEN_RECORD_MAX, bytes after the last sample.
bool pen_check_odd(const PenCheck& c);
// What a recording's name is followed by to say what is odd about it, or why it is refused, in
// one line ("is not a pen recording: ..."); "" when it is a plain recording.
std::string pen_check_message(const PenCheck& c);

// Loads `name` with load_pen_file (load_regular_pen_file when `regular_only`) and says on
// standard error, in one line ("<program>: <name> <message>"), what is odd about it, or that it
// is shorter than a header; nothing for a plain recording or for a file that cannot be read
// (errno then tells why). The result of the load, errno kept.
int load_pen_file_saying(const char* name, bool regular_only = false);

// True when `name` can be a recording's name in the working directory: 1 to 12 characters of
// letters, digits and "._-", not starting with a dot; no path, no device, nothing hidden.
bool pen_name_ok(const char* name);
