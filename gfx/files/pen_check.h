// Checking outside bytes before they are taken as a pen recording: recordings the programs
// read, files added to the web page's storage, recordings fetched for its player. One rule on
// every side: bytes shorter than a header are refused; anything else is played, as the samples
// it holds up to its count and PEN_RECORD_MAX, and what is odd about it is said in one line.
// A GIF, PNG, MP4 or WebM stands for the recording it carries (carried_recording.h), which
// must be a plain one: anything else about it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "carried_recording.h"  // beside it, wherever the headers are installed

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
    // A file of a carrier's kind: the check above is that of the recording it carries.
    Carrier carrier = Carrier::none;
    CarriedFault carried = CarriedFault::none;  // why it gives no recording; none when it does
    uint8_t carried_version = 0;                // the layout version it gave, for the message
};

// The check of a recording of `size` bytes whose first min(size, 53) are at `header`.
PenCheck pen_check_header(const uint8_t* header, uint64_t size);
// The check of the `size` bytes at `bytes`; of a carrier's kind, that of what it carries.
PenCheck pen_file_check(const uint8_t* bytes, size_t size);
// The check of a file of kind `kind` that gave `found`: refused unless it carries a plain
// recording.
PenCheck pen_carried_check(Carrier kind, const CarriedRecording& found);
// True when the bytes are played, with or without something odd.
inline bool pen_check_playable(const PenCheck& c) {
    return c.header && c.carried == CarriedFault::none;
}
// True when there is something to say about a recording that is played: wrong labels, a count
// above what the bytes hold or above PEN_RECORD_MAX, bytes after the last sample.
bool pen_check_odd(const PenCheck& c);
// What a recording's name is followed by to say what is odd about it, or why it is refused, in
// one line ("is not a pen recording: ..."); "" when it is a plain recording.
std::string pen_check_message(const PenCheck& c);

// How a program takes the name of a recording to read.
enum class RecordingSource {
    any,      // a regular file, a pipe or any other file that reads, "-" for standard input
    regular,  // a regular file only: a name typed into the maker, which must not wait on a pipe
};
// What a program needs of a recording it reads.
enum class RecordingNeed {
    header,   // a header: a recording of no samples plays nothing, as a replay does
    samples,  // at least one sample to play: a picture or an export of nothing is refused
};
// What follows a recording's name when it plays no samples and some are needed.
constexpr char PEN_NO_SAMPLES_TEXT[] = "holds no samples, so a replay shows nothing";
// The one way a program reads the recording `name` into pen_header and pen_records: with
// load_pen_file, from standard input for "-", or with load_regular_pen_file for
// RecordingSource::regular. What is odd about a recording that is read is said on standard error
// in one line ("<program>: <name> <message>"), since it is played all the same. When it cannot
// be read, is shorter than a header, or plays no samples where `need` asks for some, nothing is
// said: -1, with the cause as one line without the program's name in `failure` ("cannot read
// NAME: REASON", "NAME is not a pen recording: ...", "NAME holds no samples, ..."), and errno
// holding the reason, or 0 where the bytes were read. 0 when read. A recording taken from
// RecordingSource::any is counted among the program's inputs (replace_note_input): nothing the
// process writes may replace it. One the maker opens by a typed name is viewed and done with.
int read_pen_recording(const char* name, std::string& failure,
                       RecordingSource from = RecordingSource::any,
                       RecordingNeed need = RecordingNeed::header);
// As read_pen_recording, saying the failure too, in one line ("<program>: <failure>").
int load_pen_file_saying(const char* name, RecordingSource from = RecordingSource::any,
                         RecordingNeed need = RecordingNeed::header);

// True when `name` can be a recording's name in the working directory: 1 to 12 characters of
// letters, digits and "._-", not starting with a dot; no path, no device, nothing hidden.
bool pen_name_ok(const char* name);
