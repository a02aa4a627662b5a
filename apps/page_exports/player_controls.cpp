// The web player's controls over a replay: where it stands, where it begins, holding still,
// and shortening long pauses. The replay itself is inkshow's, unchanged; these set where it
// begins and act on the machine under it (its clock and keyboard), as the page's buttons would
// on a real PC.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "apps/pen/idle_limit.h"
#include "apps/pen/pen.h"
#include "platform/hosts/web/web.h"
#include "platform/input.h"
#include "platform/inspect.h"

EM_JS(void, ink_page_reached, (uint32_t sample), {
    if (Module["inkReached"]) Module["inkReached"](sample);
});
EM_JS(void, ink_page_ended, (uint32_t sample), {
    if (Module["inkEnded"]) Module["inkEnded"](sample);
});

namespace {

struct Controls {
    bool observing = false;
    bool seeking = false;
    uint32_t target = 0;
    bool hold_at_target = false;
    int idle_limit_ms = 0;
    bool idle_skipping = false;
    uint64_t last_change_ns = 0;
    int watcher = -1;         // what changed in the picture since the idle limit last looked
    bool ended_told = false;  // the page was told the replay has played through
};
Controls controls;

// The picture changed since the idle limit last looked (only while a pause is being watched).
bool picture_changed() {
    const pc::FrameView f = pc::view_frame(controls.watcher);
    return f.changed_from < f.changed_to;
}

void on_retrace(void*, uint64_t t_ns) {
    const PlaybackProgress& p = playback_progress;
    if (playback_jump.asked) return;  // not taken yet
    if (controls.seeking) {
        if (p.taken < controls.target) return;
        controls.seeking = false;
        pc::web_skip(false);
        if (controls.hold_at_target) pc::web_hold(true);
        controls.last_change_ns = t_ns;
        ink_page_reached(p.taken);
        return;
    }
    if (!p.running && playback_stays) {
        // Played through or stopped: the machine holds its last frame until the next jump.
        if (controls.ended_told) return;
        controls.ended_told = true;
        controls.idle_skipping = false;
        pc::web_skip(false);
        pc::web_hold(true);
        ink_page_ended(p.taken);
        return;
    }
    if (controls.idle_limit_ms <= 0 || !p.running) return;
    if (picture_changed() || p.speed == 0) {
        controls.last_change_ns = t_ns;
        if (controls.idle_skipping) {
            controls.idle_skipping = false;
            pc::web_skip(false);
        }
    } else if (!controls.idle_skipping &&
               idle_limit_reached(t_ns - controls.last_change_ns,
                                  uint64_t(controls.idle_limit_ms) * 1000000u)) {
        // A pause longer than the limit: the rest of it passes at once.
        controls.idle_skipping = true;
        pc::web_skip(true);
    }
}

void observe() {
    if (controls.observing) return;
    controls.observing = true;
    pc::set_retrace_observer(on_retrace, nullptr);
    controls.watcher = pc::watch_picture();
}

// The replay's target: the frame that shows `sample` samples, held there when `hold` is set.
// The page is told when that frame is shown.
void aim(uint32_t sample, int hold) {
    controls.target = sample;
    controls.hold_at_target = hold != 0;
    controls.seeking = sample > 0;
    controls.ended_told = false;
    controls.idle_skipping = false;
    pc::web_skip(controls.seeking);
}

// A key pressed and released on the machine's keyboard, now.
void tap(const char* name) {
    pc::Key key;
    if (pc::key_by_name(name, key)) pc::press_key(key, 0);
}

}  // namespace

extern "C" {

// Before the replay starts: it begins at once with the frame that shows `sample` samples
// taken in frames of `speed` (0 paused) and plays on from there.
EMSCRIPTEN_KEEPALIVE void ink_player_begin_at(uint32_t sample, int speed) {
    playback_start = {sample, speed};
}

// Before the replay starts: begin at the frame that shows `sample` samples taken at speed 1,
// then hold there when `hold` is set, else play on. The page is told when that frame is shown,
// and when the replay has played through: it then holds its last frame, and a jump takes it
// elsewhere (the machine is not started again for a seek).
EMSCRIPTEN_KEEPALIVE void ink_player_start_at(uint32_t sample, int hold) {
    observe();
    ink_player_begin_at(sample, 1);
    playback_stays = true;
    aim(sample, hold);
}

// While the replay runs (ink_player_start_at): it goes on as if it had been started so, from
// its next frame. A jump to the start held stays held, on the black before the first frame.
EMSCRIPTEN_KEEPALIVE void ink_player_jump(uint32_t sample, int hold) {
    playback_jump = {true, {sample, 1}};
    const uint32_t total = playback_progress.total;
    const uint32_t at = sample < total ? sample : total;
    // Where the replay stands from now on, for the page, until the jump is taken.
    playback_progress = {at, total, 1, at < total};
    aim(sample, hold);
    pc::web_hold(sample == 0 && hold != 0);
}
EMSCRIPTEN_KEEPALIVE void ink_player_hold(int on) {
    pc::web_hold(on != 0);
}

EMSCRIPTEN_KEEPALIVE int ink_player_holding() {
    return pc::web_holding() ? 1 : 0;
}

// Pauses in which the picture stays the same for longer than `ms` are cut to `ms` (0: kept).
EMSCRIPTEN_KEEPALIVE void ink_player_idle_limit_ms(int ms) {
    observe();
    controls.idle_limit_ms = ms > 0 ? ms : 0;
}

// The keys of the replay, by their character: "]" faster, "[" slower, "q" stop.
EMSCRIPTEN_KEEPALIVE void ink_player_key(int character) {
    tap(std::string(1, char(character)).c_str());
}

EMSCRIPTEN_KEEPALIVE uint32_t ink_player_taken() {
    return playback_progress.taken;
}
EMSCRIPTEN_KEEPALIVE uint32_t ink_player_total() {
    return playback_progress.total;
}
EMSCRIPTEN_KEEPALIVE int ink_player_speed() {
    return playback_progress.speed;
}
EMSCRIPTEN_KEEPALIVE int ink_player_running() {
    return playback_progress.running ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int ink_player_speed_max() {
    return PLAYBACK_SPEED_MAX;
}

}  // extern "C"
