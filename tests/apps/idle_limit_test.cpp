// The idle limit: what is left of a pause, and when a pause going on has reached it.
#include "apps/pen/idle_limit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(IdleLimit, CutsPausesToTheLimitAndNoMore) {
    struct Case {
        const char* name;
        uint64_t pause, limit, shown;
        bool reached;
    };
    const Case cases[] = {
        {"no limit keeps a long pause", 5000, 0, 5000, false},
        {"no limit keeps no pause", 0, 0, 0, false},
        {"shorter than the limit", 999, 1000, 999, false},
        {"as long as the limit", 1000, 1000, 1000, true},
        {"longer than the limit", 1001, 1000, 1000, true},
        {"far longer", UINT64_MAX, 1, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idle_shortened(c.pause, c.limit), c.shown) << c.name;
        EXPECT_EQ(idle_limit_reached(c.pause, c.limit), c.reached) << c.name;
    }
    // In whole retraces, signed, as the video counts them.
    EXPECT_EQ(idle_shortened<int64_t>(7, 3), 3);
    EXPECT_EQ(idle_shortened<int64_t>(2, 3), 2);
    EXPECT_EQ(idle_shortened<int64_t>(7, 0), 7);
}

}  // namespace
