// The time line settings every export shares, whatever it is written as.
#pragma once

#include <cstdint>

// How long the finished picture stays by default.
constexpr uint64_t EXPORT_HOLD_NS = 3000000000;

struct TimelineSettings {
    int scale = 1;                      // every pixel becomes scale × scale pixels
    uint64_t idle_limit_ns = 0;         // pauses longer than this are shortened to it; 0 keeps them
    uint64_t hold_ns = EXPORT_HOLD_NS;  // how much longer the last frame stays
};
