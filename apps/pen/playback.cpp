// Replaying a pen recording, a chosen number of samples per presented frame.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/pen/pen.h"
#include "gfx/display/back_buffer.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/console.h"
#include "gfx/raster/panels.h"
#include "gfx/raster/sprites.h"

PlaybackProgress playback_progress;
PlaybackPoint playback_start;
PlaybackJump playback_jump;
bool playback_stays = false;

namespace {

// The pen sprite, sprite 0 of the bank, as the replay stamps it. One narrower than 16 columns
// is widened to 16 with transparent columns, which change no pixel: the blit then takes each of
// its rows in one 16-byte load, several times faster, which counts when a picture of hundreds
// of thousands of stamps is made at once.
struct Stamp {
    int32_t width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    std::vector<uint8_t> widened;
};

Stamp pen_stamp() {
    Stamp s{sprite_bank.width[0], sprite_bank.height[0], sprite_bank.pixels[0], {}};
    constexpr int32_t WIDE = 16;
    if (s.pixels && s.width > 0 && s.width < WIDE && s.height > 0) {
        s.widened.assign(size_t(WIDE) * size_t(s.height), 0);
        for (int32_t r = 0; r < s.height; ++r) {
            std::memcpy(&s.widened[size_t(r) * WIDE], s.pixels + size_t(r) * size_t(s.width),
                        size_t(s.width));
        }
        s.width = WIDE;
        s.pixels = s.widened.data();
    }
    return s;
}

// Pen-down samples stamp the pen with its top-left corner on the sample; others draw nothing.
void take(const Stamp& pen, const PenRecord& r) {
    if (r.flag == PEN_FLAG_DOWN) blit_sprite(r.x, r.y, pen.width, pen.height, pen.pixels);
}

// The status line goes over the stamps in every frame, hiding those in the bottom 20 rows.
void draw_status(int speed, uint32_t n) {
    char status[64];
    std::snprintf(status, sizeof status, "SPEED :*%d ALL FRAME:%u", speed, n);
    text_panel(0, REPLAY_STATUS_TOP, 639, 479, 15, 7, 8, status);
}

}  // namespace

void stamp_replay_samples(uint32_t from, uint32_t taken) {
    const Stamp pen = pen_stamp();
    for (uint32_t i = from; i < std::min(taken, pen_header_count()); ++i) take(pen, pen_records[i]);
}

void draw_replay_samples(uint32_t from, uint32_t taken, int speed) {
    stamp_replay_samples(from, taken);
    draw_status(speed, pen_header_count());
}

void draw_replay_picture(uint32_t taken, int speed) {
    clear_back(0);
    draw_replay_samples(0, taken, speed);
}

void play_pen_recording_from(PlaybackPoint from) {
    const uint32_t n = pen_header_count();
    int speed = 0;
    uint32_t next = 0;
    // Samples accounted for: as many as were taken, until a frame at the end or "q" overshoots.
    uint32_t played = 0;
    // Where the replay stands now, as if it had begun at `to`.
    const auto begin_at = [&](PlaybackPoint to) {
        speed = std::clamp(to.speed, 0, PLAYBACK_SPEED_MAX);
        next = std::min(to.taken, n);
        played = next;
        playback_progress = {next, n, speed, next < n};
        if (next > 0) {
            // The frame that left the replay here: the stamps so far and the status line.
            draw_replay_picture(next, speed);
            present();
        } else {
            clear_back(0);  // nothing is presented before the first frame
        }
    };
    begin_at(from);
    const Stamp pen = pen_stamp();
    for (;;) {
        if (playback_jump.asked) {
            playback_jump.asked = false;
            begin_at(playback_jump.to);
            continue;
        }
        if (played >= n) {
            if (!playback_stays || quit_requested()) break;
            playback_progress.running = false;
            present();  // the last frame stays, and the host may hold the machine on it
            continue;
        }
        if (key_waiting()) {
            switch (read_key()) {
                case ']':
                case '}':
                    if (speed < PLAYBACK_SPEED_MAX) ++speed;
                    break;
                case '[':
                case '{':
                    if (speed > 0) --speed;
                    break;
                case 'q':
                case 'Q':
                    played = n;
                    break;
                default:
                    break;
            }
        }
        if (quit_requested()) played = n;  // the window was closed: this frame is the last
        for (int i = 0; i < speed && next < n; ++i, ++next) take(pen, pen_records[next]);
        played += uint32_t(speed);
        draw_status(speed, n);
        playback_progress = {next, n, speed, played < n};
        present();
    }
    playback_progress.running = false;
}

void play_pen_recording() {
    const PlaybackPoint from = playback_start;
    playback_start = {};
    play_pen_recording_from(from);
}

int play_pen_file(const char* name) {
    const int loaded = name ? load_pen_file_saying(name) : 0;
    play_pen_recording();
    return loaded == 0 ? 0 : -1;
}
