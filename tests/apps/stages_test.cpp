// The export's stage clock: each stage's time excludes the stages it calls, work outside every
// stage is not counted, and nothing is kept unless asked.
#include "apps/inkexport/stages.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

uint64_t ns_since(Clock::time_point t) {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
}

// Lets the clock move on by at least `ns`.
void spin(uint64_t ns) {
    const Clock::time_point start = Clock::now();
    while (ns_since(start) < ns) {
    }
}

TEST(Stages, EachStageExcludesTheStagesItCalls) {
    StageTimes times;
    keep_stage_times(&times);
    uint64_t outer_ns = 0, inner_ns = 0;
    spin(100000);  // of no stage
    {
        const Clock::time_point outer = Clock::now();
        {
            StageScope encode(Stage::encode);
            spin(200000);
            {
                StageScope write(Stage::write);
                const Clock::time_point inner = Clock::now();
                spin(300000);
                inner_ns = ns_since(inner);
            }
            spin(200000);
        }
        outer_ns = ns_since(outer);
    }
    spin(100000);
    keep_stage_times(nullptr);
    const uint64_t encode = times.ns[int(Stage::encode)], write = times.ns[int(Stage::write)];
    EXPECT_GE(write, inner_ns);
    EXPECT_GE(encode, 400000u) << "its own time, before and after the write";
    EXPECT_LE(encode + write, outer_ns) << "the write is not counted twice";
    EXPECT_EQ(times.ns[int(Stage::replay)], 0u);
    EXPECT_EQ(times.ns[int(Stage::grab)], 0u);
}

TEST(Stages, NothingIsKeptUnlessAsked) {
    StageTimes times;
    keep_stage_times(&times);
    keep_stage_times(nullptr);
    {
        StageScope grab(Stage::grab);
        spin(100000);
    }
    for (uint64_t ns : times.ns) EXPECT_EQ(ns, 0u);
}

}  // namespace
