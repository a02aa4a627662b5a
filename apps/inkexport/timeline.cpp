// The composed export's time line: the replay's frames, its pauses cut, scaled to a length.
#include "apps/inkexport/timeline.h"

#include <algorithm>

#include "apps/pen/idle_limit.h"

int64_t retraces_of(uint64_t ns, int hz, bool at_least_one) {
    // Rounded to the nearest retrace by adding half a second's worth; 128 bits keep ns × hz from
    // overflowing. At 70 Hz, 5 ms is 0.35 and gives 0, or 1 with at_least_one.
    const int64_t k =
        int64_t((static_cast<unsigned __int128>(ns) * unsigned(hz) + 500000000) / 1000000000);
    return at_least_one ? std::max<int64_t>(1, k) : k;
}

uint64_t retrace_start_ns(int64_t k, int hz) {
    return uint64_t(static_cast<unsigned __int128>(k) * 1000000000 / unsigned(hz));
}

std::vector<ReplayFrame> replay_frames(uint32_t samples, int speed) {
    std::vector<ReplayFrame> frames;
    uint64_t taken = 0;
    int now = 1;
    while (taken < samples) {
        if (now < speed) ++now;  // one "]" read in each frame
        // `taken` is the running total, capped at the last sample: 12 samples at speed 4 give
        // totals 2, 5, 9, 12 at speeds 2, 3, 4, 4.
        taken = std::min<uint64_t>(samples, taken + uint64_t(now));
        frames.push_back({uint32_t(taken), now});
    }
    return frames;
}

ScaledTimeline scaled_timeline(const std::vector<bool>& changed, const TimelineSettings& s,
                               int hz) {
    ScaledTimeline t;
    for (size_t k = 0; k < changed.size(); ++k) {
        // Retrace 0 opens a run even when unchanged, so runs.back() below always exists.
        if (k == 0 || changed[k]) t.runs.push_back({uint32_t(k), 0});
        ++t.runs.back().retraces;
    }
    const int64_t limit = s.idle_limit_ns > 0 ? retraces_of(s.idle_limit_ns, hz, true) : 0;
    t.run_ends.reserve(t.runs.size());
    for (ShownRun& run : t.runs) {
        run.retraces = idle_shortened(run.retraces, limit);
        t.drawing += run.retraces;
        t.run_ends.push_back(t.drawing);
    }
    t.output = t.drawing;
    if (s.length_ns > 0) {
        const int64_t length = retraces_of(s.length_ns, hz, true);
        // Without `stretch` a length only shortens the drawing, never lengthens it.
        if (t.drawing > length || s.stretch) t.output = length;
    }
    return t;
}

// Cross-multiplied to stay in whole numbers: with run ends 10, 30, 40 and output 20, end 5 gives
// run 0 and end 6 run 1. The search only moves forward from `from`.
size_t run_shown_at(const ScaledTimeline& t, int64_t end, size_t from) {
    // The first run that ends at or after end × drawing / output on the drawing's time line.
    size_t i = from;
    while (i + 1 < t.run_ends.size() && t.run_ends[i] * t.output < end * t.drawing) ++i;
    return i;
}
