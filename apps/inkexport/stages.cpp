// One clock for all stages: a change of stage adds the time since the last change to the stage
// that was running.
#include "apps/inkexport/stages.h"

#include <chrono>

namespace {

StageTimes* kept = nullptr;
Stage running = Stage::none;
uint64_t since_ns = 0;

uint64_t now_ns() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void switch_to(Stage stage) {
    if (kept) {
        const uint64_t now = now_ns();
        if (running != Stage::none) kept->ns[int(running)] += now - since_ns;
        since_ns = now;
    }
    running = stage;
}

}  // namespace

void keep_stage_times(StageTimes* into) {
    kept = into;
    since_ns = now_ns();
}

StageScope::StageScope(Stage stage) : outer(running) {
    switch_to(stage);
}

StageScope::~StageScope() {
    switch_to(outer);
}
