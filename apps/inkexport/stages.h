// The time an export spends in each of its stages, kept only when asked (by the benchmarks):
// the replay (the machine and the player), the grab of each retrace's picture, the encoder and
// the writes of the output. One clock, switched from stage to stage where the work changes
// hands, so that each stage's time excludes the stages it calls.
#pragma once

#include <cstdint>

enum class Stage { replay, grab, encode, write, none };
constexpr int STAGES = 4;  // the stages timed: all but none

struct StageTimes {
    uint64_t ns[STAGES] = {};  // by Stage
};

// Adds every stage's time into `into` from now on; null (the default) keeps no time.
void keep_stage_times(StageTimes* into);

// The stage of the work from here to the end of the scope, after which the stage before goes on.
// Outside every scope the work is of no stage and is not counted.
class StageScope {
public:
    explicit StageScope(Stage stage);
    ~StageScope();
    StageScope(const StageScope&) = delete;
    StageScope& operator=(const StageScope&) = delete;

private:
    Stage outer;
};
