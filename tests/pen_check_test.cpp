// Checking outside bytes before they are taken as a recording, and names before they are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"

namespace {

// A recording's bytes with `samples` in its header and `held` samples after it.
std::vector<uint8_t> recording(uint32_t samples, size_t held) {
    const std::vector<PenRecord> zeros(held, PenRecord{0, 0, PEN_FLAG_UP});
    return pen_file_bytes("A.PEN", samples, zeros.data(), held);
}

// `bytes` without its last byte.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes) {
    bytes.pop_back();
    return bytes;
}

struct CheckCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool playable;
    uint32_t promised, samples;  // the header's count; the samples a replay takes
    const char* says;            // a part of the line said about it; "" when nothing is said
};

// One rule for every reader: bytes shorter than a header are refused; all others are played as
// the whole samples they hold up to the count and the limit, and what is odd is said.
TEST(PenCheck, TellsWhatTheBytesAreAndWhatIsPlayed) {
    std::vector<uint8_t> relabelled = recording(2, 2);
    relabelled[25] = 'X';
    std::vector<uint8_t> untitled = recording(2, 2);
    untitled[19] = ' ';  // the title's zero byte belongs to it
    std::vector<uint8_t> random(4096);
    for (size_t i = 0; i < random.size(); ++i) random[i] = uint8_t(i * 2654435761u >> 13);
    const uint32_t random_count = uint32_t{random[49]} | uint32_t{random[50]} << 8 |
                                  uint32_t{random[51]} << 16 | uint32_t{random[52]} << 24;
    std::vector<uint8_t> longer = recording(2, 2);
    longer.push_back(0);
    std::vector<uint8_t> everything = recording(9, 2);  // wrong labels, short of its count
    everything[0] = 'p';
    const CheckCase cases[] = {
        {"one sample", recording(1, 1), true, 1, 1, ""},
        {"a thousand", recording(1000, 1000), true, 1000, 1000, ""},
        {"no samples", recording(0, 0), true, 0, 0, ""},
        {"nothing", {}, false, 0, 0, "shorter than a recording's 53-byte header"},
        {"52 bytes", cut(recording(1, 0)), false, 0, 0, "53-byte header"},
        {"another label", relabelled, true, 2, 2, "not a pen recording (its header's labels"},
        {"a title without its zero", untitled, true, 2, 2, "labels are not a recording's"},
        {"random bytes", random, true, random_count, std::min<uint32_t>(random_count, 449),
         "not a pen recording"},
        {"past the recorder's limit", recording(800001, 0), true, 800001, 0,
         "it promises 800001 samples, more than 800,000"},
        {"the largest count", recording(0xFFFFFFFFu, 3), true, 0xFFFFFFFFu, 3,
         "odd pen recording (it promises 4294967295 samples, more than 800,000; it holds only 3"},
        {"truncated", recording(10, 9), true, 10, 9,
         "it holds only 9 of the samples it promises): 9 samples are played"},
        {"a partial sample", cut(recording(2, 2)), true, 2, 1, "holds only 1 of"},
        {"bytes after the last sample", longer, true, 2, 2,
         "odd pen recording (bytes follow its last sample): 2 samples are played"},
        {"samples after the last one promised", recording(1, 3), true, 1, 1,
         "bytes follow its last sample"},
        {"all at once", everything, true, 9, 2,
         "not a pen recording (its header's labels are not a recording's; it holds only 2 of the "
         "samples it promises): 2 samples are played"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PenCheck check = pen_file_check(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(pen_check_playable(check), c.playable);
        EXPECT_EQ(check.promised, c.promised);
        EXPECT_EQ(check.samples, c.samples);
        const std::string said = pen_check_message(check);
        EXPECT_EQ(pen_check_odd(check), c.playable && *c.says != '\0');
        if (*c.says == '\0') {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            EXPECT_EQ(said.find('\n'), std::string::npos) << "one line";
        }
    }
}

TEST(PenCheck, NamesAreThoseAPromptTakesAndNoPath) {
    for (const char* good : {"a", "HELLO.PEN", "drag.pen", "12345678.abc", "x_y-z.pen"}) {
        EXPECT_TRUE(pen_name_ok(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "../evil.pen", "a/b.pen", "a\\b.pen", ".hidden",
                            "thirteen.pen1", "with space", "con:", "nul\n", "\xea\xb0\x80.pen"}) {
        EXPECT_FALSE(pen_name_ok(bad)) << bad;
    }
    EXPECT_FALSE(pen_name_ok(nullptr));
}

}  // namespace
