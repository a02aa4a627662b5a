// Checking outside bytes before they are taken as a recording, and names before they are kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/files/pen_check.h"

namespace {

// A recording's bytes with `samples` in its header and `held` samples after it.
std::vector<uint8_t> recording(uint32_t samples, size_t held) {
    std::vector<uint8_t> b(53 + 9 * held, 0);
    std::memcpy(b.data(), "PEN SIMULATION DATA", 20);
    std::memcpy(b.data() + 20, "SPRITE FILE", 11);
    std::memcpy(b.data() + 31, "A.PEN", 6);
    std::memcpy(b.data() + 44, "DATA:", 5);
    for (int i = 0; i < 4; ++i) b[49 + i] = uint8_t(samples >> (8 * i));
    return b;
}

// `bytes` without its last byte.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes) {
    bytes.pop_back();
    return bytes;
}

struct CheckCase {
    const char* what;
    std::vector<uint8_t> bytes;
    PenCheck expected;
    uint32_t samples;
};

TEST(PenCheck, TellsWhatTheBytesAre) {
    std::vector<uint8_t> relabelled = recording(2, 2);
    relabelled[25] = 'X';
    std::vector<uint8_t> untitled = recording(2, 2);
    untitled[19] = ' ';  // the title's zero byte belongs to it
    std::vector<uint8_t> random(4096);
    for (size_t i = 0; i < random.size(); ++i) random[i] = uint8_t(i * 2654435761u >> 13);
    std::vector<uint8_t> longer = recording(2, 2);
    longer.push_back(0);
    const CheckCase cases[] = {
        {"one sample", recording(1, 1), PenCheck::ok, 1},
        {"a thousand", recording(1000, 1000), PenCheck::ok, 1000},
        {"nothing", {}, PenCheck::short_header, 0},
        {"52 bytes", cut(recording(1, 0)), PenCheck::short_header, 0},
        {"another label", relabelled, PenCheck::not_recording, 0},
        {"a title without its zero", untitled, PenCheck::not_recording, 0},
        {"random bytes", random, PenCheck::not_recording, 0},
        {"no samples", recording(0, 0), PenCheck::empty, 0},
        {"past the recorder's limit", recording(800001, 0), PenCheck::too_many, 800001},
        {"the largest count", recording(0xFFFFFFFFu, 3), PenCheck::too_many, 0xFFFFFFFFu},
        {"truncated", recording(10, 9), PenCheck::truncated, 10},
        {"a partial sample", cut(recording(2, 2)), PenCheck::truncated, 2},
        {"bytes after the last sample", longer, PenCheck::trailing, 2},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t samples = 12345;
        EXPECT_EQ(pen_file_check(c.bytes.data(), c.bytes.size(), samples), c.expected);
        EXPECT_EQ(samples, c.samples);
        EXPECT_GT(std::strlen(pen_check_message(c.expected)), 10u);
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
