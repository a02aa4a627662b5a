// The strokes of a recording: its runs of pen-down samples, the chapters of a replay.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/files/pen_file.h"

// Where the strokes of `count` samples begin: the index of every pen-down sample that comes
// first or after a sample that is not pen-down, in order. A canvas clear, stored as a pen-down
// sample at (0, 0), counts as one too.
std::vector<uint32_t> stroke_starts(const PenRecord* samples, uint32_t count);
