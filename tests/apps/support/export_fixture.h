// Helpers for the tests of inkexport: a small drawing, and the frames the replay presents as a
// frame grabber sees them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/files/pen_file.h"

using Dac = std::array<uint8_t, 768>;

// A drawing with what a replay meets: a pen-up start, strokes, a pause, a stroke through the
// status line and past the left edge, the canvas-clear sample at (0, 0), the pen resting on
// one spot, and a pen-up end.
std::vector<PenRecord> drawing();

// Saves `samples` as the recording `name` in the working directory (a test failure if not).
void save_recording(const std::string& name, const std::vector<PenRecord>& samples);

// One picture the replay presented, and for how many retraces in a row.
struct Presented {
    std::vector<uint8_t> pixels;
    Dac dac;
    uint64_t t_ns;       // the first retrace that showed it
    uint64_t last_t_ns;  // the last one
    int retraces;
};

// The replay as the headless host presents it, after the player's start-up, taken by a frame
// grabber at every retrace: runs of identical pictures, with the time each run began.
std::vector<Presented> replay(const std::string& pen, int speed);

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs the inkexport program with `args` in the working directory, input from /dev/null. A
// `limit_kb` above 0 limits the size of files it writes, as a full disk would (writes beyond
// fail with EFBIG, and SIGXFSZ, which the program must not die of).
ProgramRun run_inkexport(const std::string& args, int limit_kb = 0);

// Names in the working directory other than the ones given.
std::vector<std::string> strays(const std::vector<std::string>& expected);
