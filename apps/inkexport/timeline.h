// The time line settings every export shares, whatever it is written as, and the time line of a
// drawing made to last a chosen length (a timelapse), counted in retraces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How long the finished picture stays by default.
constexpr uint64_t EXPORT_HOLD_NS = 3000000000;

struct TimelineSettings {
    int scale = 1;                      // every pixel becomes scale × scale pixels
    uint64_t idle_limit_ns = 0;         // pauses longer than this are shortened to it; 0 keeps them
    uint64_t hold_ns = EXPORT_HOLD_NS;  // how much longer the last frame stays
    // The drawing, without the hold, lasts this long when it is longer (or, stretched, also
    // when it is shorter); 0 keeps its own length.
    uint64_t length_ns = 0;
    bool stretch = false;
    uint64_t result_first_ns = 0;  // the finished picture shown this long before the drawing
};

// Whether an export is made from pictures composed at chosen samples rather than from the
// replay's retraces: when the drawing is given a length or the finished picture comes first.
inline bool timeline_composed(const TimelineSettings& s) {
    return s.length_ns > 0 || s.result_first_ns > 0;
}

// Nanoseconds as retraces of `hz`, to the nearest; at least one when `at_least_one`.
int64_t retraces_of(uint64_t ns, int hz, bool at_least_one = false);
// Where retrace `k` of `hz` starts: k / hz s, to the nanosecond below.
uint64_t retrace_start_ns(int64_t k, int hz);

// One frame of the export's replay: the samples taken once it is drawn, and the speed its
// status line shows. Each frame lasts one retrace.
struct ReplayFrame {
    uint32_t taken = 0;
    int speed = 1;
};

// The frames the export's replay presents for a recording of `samples` samples at `speed`:
// the replay starts at speed 1 and takes one "]" a frame until it reaches `speed`, so each
// frame takes as many samples as the speed it then has, the last one what is left.
std::vector<ReplayFrame> replay_frames(uint32_t samples, int speed);

// The replay as shown: runs of frames that show one picture, each from its first frame, for
// as many retraces as the idle limit leaves of it.
struct ShownRun {
    uint32_t frame = 0;  // index of its first frame in replay_frames
    int64_t retraces = 0;
};

// The time line of a composed export, in retraces: the runs of the replay as shown, the length
// of the drawing they make (`drawing`) and the length it is given (`output`).
struct ScaledTimeline {
    std::vector<ShownRun> runs;
    std::vector<int64_t> run_ends;  // where each run ends on the drawing's time line
    int64_t drawing = 0;
    int64_t output = 0;
};

// `frames` of the replay made into the time line `settings` ask for: `changed[k]` tells
// whether frame k shows another picture than frame k - 1 (the first always does); a run of the
// same picture longer than the idle limit is cut to it, in whole retraces (at least one). The
// drawing then lasts `settings.length_ns` (in whole retraces) when it is longer, or when it is
// stretched; else its own length.
ScaledTimeline scaled_timeline(const std::vector<bool>& changed, const TimelineSettings& settings,
                               int hz);

// The run a frame of the composed export shows, when the frame ends `end` retraces into the
// drawing (1 to timeline.output): the picture the drawing shows at the last instant before
// that end, on its time line scaled to the output's length. `from` is a run at or before the
// one wanted (the one found for an earlier frame), where the search starts.
size_t run_shown_at(const ScaledTimeline& timeline, int64_t end, size_t from = 0);
