// Files that carry a recording (GIF, PNG, MP4, WebM): whatever the bytes, the walk ends in
// bounded memory with one answer, the same from memory and from a file; a recording found is
// loaded byte for byte and is a plain one, and written again into a file of its kind it is found
// the same; anything refused loads nothing.
#include <algorithm>

#include "fuzz_support.h"
#include "gfx/files/carried_recording.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "support/carrier_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch;
    const Carrier kind = carrier_of(data, size);
    const CarriedRecording found = find_carried_recording(data, size);
    const PenCheck checked = pen_file_check(data, size);
    write_bytes("file", data, size);
    PenCheck loaded;
    const int result = load_pen_file("file", &loaded);
    FUZZ_CHECK(pen_check_playable(checked) == (result == 0));
    FUZZ_CHECK(pen_check_message(checked) == pen_check_message(loaded));
    FUZZ_CHECK(files_in() == std::vector<std::string>{"file"});
    if (kind == Carrier::none) {
        FUZZ_CHECK(found.fault == CarriedFault::absent && checked.carrier == Carrier::none);
        return 0;  // a recording file: pen_file_fuzz's
    }
    FUZZ_CHECK(checked.carrier == kind && loaded.carrier == kind);
    FUZZ_CHECK(found.fault != CarriedFault::unread && found.error == 0);
    if (result != 0) {
        FUZZ_CHECK(checked.carried != CarriedFault::none);
        FUZZ_CHECK(pen_header_count() == 0);
        FUZZ_CHECK(!pen_check_message(checked).empty());
        return 0;
    }
    FUZZ_CHECK(found.fault == CarriedFault::none && !pen_check_odd(checked));
    FUZZ_CHECK(found.bytes.size() == PEN_HEADER_BYTES + size_t{checked.samples} * PEN_RECORD_BYTES);
    FUZZ_CHECK(pen_recording_bytes() == found.bytes);
    const std::vector<uint8_t> payload = carried_payload(found.bytes.data(), found.bytes.size());
    const Bytes again = carrier_file(kind, carried_content(kind, payload));
    const CarriedRecording refound = find_carried_recording(again.data(), again.size());
    FUZZ_CHECK(refound.fault == CarriedFault::none && refound.bytes == found.bytes);
    return 0;
}
