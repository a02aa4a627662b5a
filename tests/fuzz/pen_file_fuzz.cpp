// Pen recording files: whatever the file holds, the load takes no more samples than the file
// has (nor more than PEN_RECORD_MAX), takes them byte for byte, and saving what was loaded gives
// the same file back with the count of the samples loaded. The check made of outside bytes (the
// web page's) and the load agree on every file: the same samples, and the same oddities, which
// the check finds exactly where the labels, the count or the length are not a recording's.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"

namespace {

constexpr size_t HEADER = sizeof(PenHeader);

bool same_record(const PenRecord& r, const uint8_t* p) {
    return r.x == static_cast<int32_t>(get_u32(p)) && r.y == static_cast<int32_t>(get_u32(p + 4)) &&
           r.flag == p[8];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A GIF, PNG, MP4 or WebM stands for the recording it carries: carried_recording_fuzz's.
    if (carrier_of(data, size) != Carrier::none) return 0;
    FuzzScratch scratch;
    const PenCheck checked = pen_file_check(data, size);
    write_bytes("rec.pen", data, size);
    PenCheck loaded;
    int result = load_pen_file("rec.pen", &loaded);
    uint8_t header[HEADER];
    std::memcpy(header, &pen_header, HEADER);
    FUZZ_CHECK(pen_check_playable(checked) == (result == 0));
    FUZZ_CHECK(pen_check_message(checked) == pen_check_message(loaded));
    if (size < HEADER) {
        FUZZ_CHECK(result == -1);
        FUZZ_CHECK(std::all_of(header, header + HEADER, [](uint8_t b) { return b == 0; }));
        return 0;
    }
    FUZZ_CHECK(result == 0);

    size_t present = (size - HEADER) / PEN_RECORD_BYTES;
    size_t expected = std::min<size_t>({get_u32(data + 49), present, size_t{PEN_RECORD_MAX}});
    FUZZ_CHECK(pen_header_count() == expected);
    FUZZ_CHECK(pen_header_count() <= present);
    FUZZ_CHECK(!pen_check_odd(checked) ==
               (std::memcmp(data, "PEN SIMULATION DATA\0SPRITE FILE", 31) == 0 &&
                std::memcmp(data + 44, "DATA:", 5) == 0 && get_u32(data + 49) == expected &&
                size == HEADER + expected * PEN_RECORD_BYTES));
    FUZZ_CHECK(checked.samples == pen_header_count() && loaded.samples == checked.samples);
    FUZZ_CHECK(std::memcmp(header, data, 49) == 0);
    for (size_t i = 0; i < expected; ++i)
        FUZZ_CHECK(same_record(pen_records[i], data + HEADER + i * PEN_RECORD_BYTES));

    // Saved again, the recording is the loaded bytes with the count of the samples loaded.
    pen_count = static_cast<int32_t>(expected);
    FUZZ_CHECK(save_pen_file("copy.pen") == 0);
    std::vector<uint8_t> copy = read_bytes("copy.pen");
    FUZZ_CHECK(copy.size() == HEADER + expected * PEN_RECORD_BYTES);
    FUZZ_CHECK(std::memcmp(copy.data(), data, 49) == 0);
    FUZZ_CHECK(get_u32(copy.data() + 49) == expected);
    FUZZ_CHECK(std::equal(copy.begin() + HEADER, copy.end(), data + HEADER));
    // The save leaves no temporary file behind.
    FUZZ_CHECK(files_in() == (std::vector<std::string>{"copy.pen", "rec.pen"}));
    return 0;
}
