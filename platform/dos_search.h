// The search record of DOS's directory search (INT 21h 4Eh find first, 4Fh find next), as the
// search fills it in the disk transfer area (INT 21h 1Ah): 43 bytes, the first 21 kept by DOS
// to go on with the search, then the entry found. Part of the machine's DOS interface, for the
// library as for the machine.
#pragma once

#include <cstddef>

namespace pc {

inline constexpr size_t DOS_SEARCH_RECORD_BYTES = 43;

// What DOS keeps to go on with the search.
inline constexpr size_t DOS_SEARCH_DRIVE = 0;        // 1 = A:, 3 = C:
inline constexpr size_t DOS_SEARCH_TEMPLATE = 1;     // the pattern's last part, 11-character form
inline constexpr size_t DOS_SEARCH_ATTRIBUTES = 12;  // the attribute mask searched with
inline constexpr size_t DOS_SEARCH_NUMBER = 13;      // 32 bits: which search find next goes on with

// The entry found.
inline constexpr size_t DOS_FOUND_ATTRIBUTE = 21;
inline constexpr size_t DOS_FOUND_TIME = 22;  // 16 bits, DOS's packed time
inline constexpr size_t DOS_FOUND_DATE = 24;  // 16 bits, DOS's packed date
inline constexpr size_t DOS_FOUND_SIZE = 26;  // 32 bits
inline constexpr size_t DOS_FOUND_NAME = 30;  // the 8.3 name, zero-terminated
inline constexpr size_t DOS_FOUND_NAME_BYTES = 13;
static_assert(DOS_FOUND_NAME + DOS_FOUND_NAME_BYTES == DOS_SEARCH_RECORD_BYTES);

}  // namespace pc
