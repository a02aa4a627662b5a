// The resource archive: several files packed into one.
//
// File layout (little-endian):
//   0   30  signature "FILE RES PROGRAM VER 1.0 FILE" and a zero byte
//   30   4  M, the member count, signed
//   34      M members, each a 16-byte entry (12-byte zero-padded name, signed 32-bit size S)
//           directly followed by the member's S bytes, unchanged
//
// Every operation that reads an archive first sets res_count to the archive's count (res_append
// leaves it one higher), so a build list must be built before any other archive operation runs.
//
// Results: RES_OK or one of the negative RES_ codes below. A failed operation leaves every file
// as it was, except where a code says otherwise. Files are named relative to the working
// directory; the archive never writes anywhere else.
#pragma once

#include <cstdint>

// A member's entry as it is in the file.
struct ResEntry {
    char name[12];  // zero-padded; a 12-character name has no terminator
    int32_t size;
};

constexpr int RES_LIST_MAX = 100;  // entries of the build list
constexpr int RES_NAME_MAX = 12;   // characters of a member name
constexpr int RES_HEADER_SIZE = 34;
constexpr int RES_ENTRY_SIZE = 16;
extern const char RES_SIGNATURE[30];

constexpr int RES_OK = 0;
constexpr int RES_CANNOT_OPEN = -1;   // the archive or a member file cannot be opened for reading
constexpr int RES_CANNOT_WRITE = -2;  // an output file cannot be created or written
constexpr int RES_BAD_ARCHIVE = -3;   // short header, negative count, truncated entry, or a size
                                      // that is negative or runs past the end of the file
constexpr int RES_BAD_NAME = -4;      // empty, longer than 12, "." or "..", holds '/', '\\' or
                                      // ':', or names a file the operation is reading from
constexpr int RES_NOT_FOUND = -5;     // no member has that name
constexpr int RES_FULL = -6;          // the build list holds 100 entries, or the caller's slots
                                      // ran out before the archive's last member
constexpr int RES_TOO_BIG = -7;       // a file of 2 GB or more cannot be a member
constexpr int RES_READ_ERROR = -8;    // a file could not be read to its end

// The build list and the member count shared by all archive operations.
extern ResEntry res_entries[RES_LIST_MAX];
extern int32_t res_count;

// Size of the file in bytes, or RES_CANNOT_OPEN / RES_TOO_BIG.
int res_file_size(const char* name);
// Empties the build list.
void res_list_clear();
// Appends a file to the build list with its current size. RES_BAD_NAME, RES_CANNOT_OPEN,
// RES_TOO_BIG or RES_FULL leave the list as it was.
int res_list_add(const char* name);
// Writes a new archive of the build list's files, in list order. All member files are opened
// first, so one that cannot be opened (RES_CANNOT_OPEN) leaves the archive untouched. Each entry
// records the size of the data actually stored (also put back into res_entries), even if a file
// changed since res_list_add. The archive, as every file written below, is written under a
// temporary name beside it and replaces an earlier file in one rename once complete (see
// platform/replace_file.h): a failure (RES_CANNOT_WRITE) leaves the earlier file as it was.
int res_build(const char* archive);
// Writes member `member` to a file of that name. RES_BAD_NAME for names that are not plain file
// names, RES_NOT_FOUND when no member matches; nothing is written on any failure.
int res_extract(const char* archive, const char* member);
// Rewrites the archive without every member named `member`, under a temporary name of its own
// beside the archive, which replaces the archive in one rename once it is complete (no other
// file is touched); the new count is the number of members kept.
// On any failure the archive is unchanged. RES_NOT_FOUND leaves it untouched.
int res_delete(const char* archive, const char* member);
// Adds file `name` as the archive's new last member. The data goes in first and the count last,
// so a failure leaves the archive's members as they were. The archive itself is not a member
// it can take (RES_BAD_NAME).
int res_append(const char* archive, const char* name);
// Fills up to `capacity` 13-byte slots with member names (zero-terminated) and sets `count` to
// the number of slots filled, which is the archive's member count when the result is RES_OK.
// RES_FULL when the archive has more members than slots, RES_BAD_ARCHIVE when a member is
// broken (the slots before it are filled).
int res_list(const char* archive, char (*names)[13], int capacity, int32_t* count);
