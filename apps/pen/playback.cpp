// Replaying a pen recording, a chosen number of samples per presented frame.
#include <cstdio>

#include "apps/pen/pen.h"
#include "gfx/display/back_buffer.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/console.h"
#include "gfx/raster/panels.h"
#include "gfx/raster/sprites.h"

PlaybackProgress playback_progress;

int play_pen_file(const char* name) {
    int speed = 1;
    int loaded = name ? load_pen_file_saying(name) : 0;
    clear_back(0);
    const uint32_t n = pen_header_count();
    uint32_t played = 0;
    uint32_t next = 0;
    char status[64];
    playback_progress = {0, n, speed, true};
    while (played < n) {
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
        for (int i = 0; i < speed && next < n; ++i, ++next) {
            const PenRecord& r = pen_records[next];
            if (r.flag == PEN_FLAG_DOWN) {
                blit_sprite(r.x, r.y, sprite_bank.width[0], sprite_bank.height[0],
                            sprite_bank.pixels[0]);
            }
        }
        played += uint32_t(speed);
        std::snprintf(status, sizeof status, "SPEED :*%d ALL FRAME:%u", speed, n);
        text_panel(0, 460, 639, 479, 15, 7, 8, status);
        playback_progress = {next, n, speed, played < n};
        present();
    }
    playback_progress.running = false;
    return loaded == 0 ? 0 : -1;
}

void play_pen_recording() {
    play_pen_file(nullptr);
}
