// The pen recording: a 53-byte header and the samples, in memory and in its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pen_check.h"  // beside it, wherever the headers are installed

constexpr uint8_t PEN_FLAG_UP = 0;    // pen lifted
constexpr uint8_t PEN_FLAG_DOWN = 1;  // pen down: the pen sprite is stamped at (x, y)
constexpr int32_t PEN_RECORD_MAX = 800000;

// A signed 32-bit integer held as its four little-endian bytes: a sample then has no padding,
// and the samples in memory are byte for byte the samples of the file, whatever the machine.
struct LittleInt32 {
    uint8_t bytes[4];
    LittleInt32() = default;
    constexpr LittleInt32(int32_t v)
        : bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8),
                static_cast<uint8_t>(static_cast<uint32_t>(v) >> 16),
                static_cast<uint8_t>(static_cast<uint32_t>(v) >> 24)} {}
    constexpr operator int32_t() const {
        return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                    uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
    }
};

// One sample, 9 bytes in memory as in the file: x and y, then flag.
struct PenRecord {
    LittleInt32 x;
    LittleInt32 y;
    uint8_t flag;
};
constexpr int PEN_RECORD_BYTES = 9;
static_assert(sizeof(PenRecord) == PEN_RECORD_BYTES && alignof(PenRecord) == 1);

// The header, exactly as its 53 bytes lie in the file.
struct PenHeader {
    uint8_t title[20];         // "PEN SIMULATION DATA" and a zero byte
    uint8_t sprite_label[11];  // "SPRITE FILE", no terminator
    uint8_t name[13];          // the recording's file name, zero-terminated
    uint8_t data_label[5];     // "DATA:", no terminator
    uint8_t count[4];          // number of samples, 32-bit little-endian
};
constexpr int PEN_HEADER_BYTES = 53;
constexpr int PEN_COUNT_AT = 49;  // where the count lies in the file
static_assert(sizeof(PenHeader) == PEN_HEADER_BYTES && offsetof(PenHeader, count) == PEN_COUNT_AT);

// The header's labels, as every recording carries them.
constexpr char PEN_TITLE[] = "PEN SIMULATION DATA";  // with its zero byte, the whole title field
constexpr char PEN_SPRITE_LABEL[] = "SPRITE FILE";
constexpr char PEN_DATA_LABEL[] = "DATA:";
static_assert(sizeof PEN_TITLE == sizeof PenHeader::title);

// The count held in a header's bytes, `header` being at least PEN_HEADER_BYTES long.
uint32_t pen_count_in(const uint8_t* header);
// The bytes of a recording file: the header's labels, `name` (its first 12 characters) and
// `count`, then the `n` samples. `count` is what the header promises, which a file made to
// test a reader may set apart from `n`.
std::vector<uint8_t> pen_file_bytes(const char* name, uint32_t count, const PenRecord* samples,
                                    size_t n);

// The bytes of the in-memory recording as its file holds them: pen_header as it is (after a
// load, with the count of the samples loaded) and that many samples of pen_records. A plain
// recording that was loaded gives its file back byte for byte.
std::vector<uint8_t> pen_recording_bytes();

// The in-memory recording.
extern PenHeader pen_header;
extern PenRecord pen_records[PEN_RECORD_MAX];
extern int32_t pen_count;  // samples stored by the recorder; save_pen_file writes this many

// Writes the constant labels of pen_header (title, sprite label, data label).
void pen_header_init();
// Makes the in-memory recording the `n` samples (at most PEN_RECORD_MAX) named `name`, with
// the header's labels: what save_pen_file then writes.
void pen_recording_set(const char* name, const PenRecord* samples, size_t n);
// The sample count held in pen_header (after a load, the samples actually loaded).
uint32_t pen_header_count();

// Writes pen_header and pen_records[0 .. pen_count - 1] to `name`, storing the count in the
// header first (pen_count is taken as 0 below 0 and as PEN_RECORD_MAX above it). The file is
// written beside the target under a temporary name, flushed to disk and then renamed over
// `name`, so an earlier file of that name survives any failed save. An earlier file is replaced
// only where it could be written itself: it must be a regular file open to writing by this
// user. The replacement keeps its permission bits, and its owner and group where the system
// lets this user give them; a new file has the mode of any new file under the umask. Where no
// file can be made beside it or put over it (a folder this user may not write, a sticky folder
// and another user's file) but the file itself may be written, it is written in place, its room
// reserved first: a full disk then refuses before anything changes, but a write that fails later
// leaves it part written. 0 when saved, -1 with errno when not (the earlier file, if any, is then
// unchanged).
int save_pen_file(const char* name);

// As save_pen_file, but never replaces anything: the recording takes `name` only where nothing
// has that name, as a new file. 0 when saved; -1 when not, with errno EEXIST when the name was
// taken (nothing is then changed).
int save_new_pen_file(const char* name);

// Reads `name` into pen_header and pen_records. A GIF, PNG, MP4 or WebM gives the recording it
// carries (carried_recording.h), which must be a plain one. A recording file that promises more
// samples than it holds, or more than PEN_RECORD_MAX, gives the whole samples it holds up to
// PEN_RECORD_MAX, and the header's count is set to the number loaded (pen_check's rule, which
// `check`, when given, receives). pen_count is not changed. The file is opened once and read as far
// as the samples can go and one byte more, so it may be a pipe. 0 when loaded; -1 when the file
// cannot be opened or read, or is shorter than a header: pen_header is then all zero (an empty
// recording), and errno holds the reason, or 0 for a file read whole that is shorter than a header.
int load_pen_file(const char* name, PenCheck* check = nullptr);
// As load_pen_file, but only a regular file is read; anything else (a pipe, a device, a folder)
// is not waited on nor read and gives -1, with errno EISDIR for a folder and ENODEV for the rest.
int load_regular_pen_file(const char* name, PenCheck* check = nullptr);
// As load_pen_file, from the open descriptor `fd` (a pipe will do), which it closes.
int load_pen_fd(int fd, PenCheck* check = nullptr);
