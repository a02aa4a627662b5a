// Where the strokes of a recording begin.
#include <gtest/gtest.h>

#include <vector>

#include "apps/pen/strokes.h"

namespace {

TEST(StrokeStarts, RunsOfPenDownSamples) {
    constexpr uint8_t U = PEN_FLAG_UP, D = PEN_FLAG_DOWN;
    struct Case {
        const char* name;
        std::vector<uint8_t> flags;
        std::vector<uint32_t> starts;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"pen up only", {U, U, U}, {}},
        {"one stroke from the first sample", {D, D, D}, {0}},
        {"one sample", {D}, {0}},
        {"after travel", {U, U, D, D, U}, {2}},
        {"strokes and a lone stamp", {D, D, U, D, U, U, D, D, D}, {0, 3, 6}},
        {"a flag that draws nothing parts strokes", {D, 7, D, 2, 2, D}, {0, 2, 5}},
        {"ends on a stroke's first sample", {U, D, U, D}, {1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<PenRecord> samples;
        for (uint8_t f : c.flags) samples.push_back({int32_t(samples.size()), 7, f});
        EXPECT_EQ(stroke_starts(samples.data(), uint32_t(samples.size())), c.starts) << c.name;
    }
}

}  // namespace
