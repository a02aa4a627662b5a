// Finding the strokes of a recording.
#include "apps/pen/strokes.h"

// Scans once, remembering only whether the previous sample was down: flags down, down, up, down
// give indexes 0 and 3.
std::vector<uint32_t> stroke_starts(const PenRecord* samples, uint32_t count) {
    std::vector<uint32_t> starts;
    bool down = false;
    for (uint32_t i = 0; i < count; ++i) {
        const bool now = samples[i].flag == PEN_FLAG_DOWN;
        if (now && !down) starts.push_back(i);
        down = now;
    }
    return starts;
}
