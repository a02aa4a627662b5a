// Recording a pen animation with the mouse: a countdown, then one sample per presented frame.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "apps/pen/pen.h"
#include "apps/pen/typed_name.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/console.h"
#include "gfx/input/mouse.h"
#include "gfx/raster/panels.h"
#include "gfx/raster/sprites.h"
#include "gfx/text/entry.h"
#include "gfx/text/johab.h"
#include "gfx/time/clock.h"
#include "platform/replace_file.h"
#include "platform/shown_name.h"

uint8_t pen_canvas[640 * 480];

namespace {

// Where a recording goes when the program is asked to end and its own name cannot be written:
// the first free one of RECOVER.PEN, RECOVER1.PEN to RECOVER9.PEN and RECOVE10.PEN to
// RECOVE99.PEN, 8.3 names all.
constexpr int RECOVERY_NAMES = 100;

void recovery_name(int n, char (&name)[FILE_NAME_BYTES]) {
    if (n == 0) {
        std::snprintf(name, sizeof name, "RECOVER.PEN");
    } else {
        std::snprintf(name, sizeof name, n < 10 ? "RECOVER%d.PEN" : "RECOVE%d.PEN", n);
    }
}

// Saves the drawing under the first free recovery name, never over an earlier file, and says
// which, or that the drawing is lost and why. `failed` is the name that could not be saved,
// `why` the errno value of its failure. RECORD_SAVED or RECORD_LOST.
int save_for_recovery(const char* failed, int why) {
    char name[FILE_NAME_BYTES];
    for (int n = 0; n < RECOVERY_NAMES; ++n) {
        recovery_name(n, name);
        if (name_taken(name)) continue;  // whatever its case, as DOS would see it
        std::memset(pen_header.name, 0, sizeof pen_header.name);
        std::memcpy(pen_header.name, name, std::strlen(name) + 1);
        if (save_new_pen_file(name) == 0) {
            std::fprintf(stderr, "%s: could not save %s (%s); the recording is in %s\n",
                         program_invocation_short_name, failed, replace_failure(why).c_str(), name);
            return RECORD_SAVED;
        }
        if (errno != EEXIST) {
            // Not a taken name: no other name here will do better.
            std::fprintf(stderr,
                         "%s: could not save the recording as %s (%s) nor as %s (%s); the "
                         "drawing is lost\n",
                         program_invocation_short_name, failed, replace_failure(why).c_str(), name,
                         replace_failure(errno).c_str());
            return RECORD_LOST;
        }
    }
    std::fprintf(stderr,
                 "%s: could not save the recording as %s (%s), and every recovery name "
                 "(RECOVER.PEN to RECOVE99.PEN) is taken; the drawing is lost\n",
                 program_invocation_short_name, failed, replace_failure(why).c_str());
    return RECORD_LOST;
}

void store(int32_t x, int32_t y, uint8_t flag) {
    pen_records[pen_count] = PenRecord{x, y, flag};
}

void show_pen(int32_t x, int32_t y) {
    blit_sprite(x, y, sprite_bank.width[0], sprite_bank.height[0], sprite_bank.pixels[0]);
}

void show_message(const char* text) {
    text_panel(150, 130, 450, 160, 7, 8, 15, text);
}

// Saves under a typed name: only one the view's list would show (listed_name), which becomes
// `name` and the header's name, and over the file it names whatever the case. 0 when saved; -1
// with errno EINVAL for a name refused, EEXIST for one that matches several files but none
// exactly, or the save's own reason.
int save_as_typed(char* name) {
    const std::string listed = listed_name(name);
    if (listed.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::snprintf(name, FILE_NAME_BYTES, "%s", listed.c_str());
    std::memset(pen_header.name, 0, sizeof pen_header.name);
    std::memcpy(pen_header.name, name, std::strlen(name));
    const std::string target = saving_name(name);
    if (target.empty()) {
        errno = EEXIST;
        return -1;
    }
    return save_pen_file(target.c_str());
}

// Why save_as_typed refused or failed, from its errno value.
std::string typed_save_failure(int why) {
    if (why == EINVAL) return "the list of recordings would not show that name";
    if (why == EEXIST) return "several files have that name in other cases";
    return replace_failure(why);
}

// The samples are saved under `name`; when that fails the user is told and may give another
// name. Only an empty name discards the recording. What the screen says is said on standard
// error too, for whoever does not read the screen's language (the web page shows it).
int save_or_ask(char* name) {
    if (save_as_typed(name) == 0) return RECORD_SAVED;
    int why = errno;
    char failed[FILE_NAME_BYTES];  // the prompt below reuses file_name, which may be `name`
    std::snprintf(failed, sizeof failed, "%s", name);
    for (;;) {
        // Nobody is left to answer: keep the drawing under a recovery name.
        if (quit_requested()) return save_for_recovery(failed, why);
        std::fprintf(stderr,
                     "%s: could not save the recording as %s (%s); type another name, or none "
                     "to discard the drawing\n",
                     program_invocation_short_name, shown_name(failed).c_str(),
                     typed_save_failure(why).c_str());
        clear_back(0);
        show_message(johab("파일을 저장하지 못했습니다.").data());
        ask_file_name(johab("다른 이름을 써주세요.").data());
        if (quit_requested()) continue;  // asked to end at the prompt: the drawing is kept
        if (file_name[0] == '\0') {
            std::fprintf(stderr, "%s: no name was given: the drawing is discarded\n",
                         program_invocation_short_name);
            clear_back(0);
            show_message(johab("녹화한 것을 버렸습니다.").data());
            present();
            delay_ms(1500);
            return RECORD_DISCARDED;
        }
        if (name != file_name) std::memcpy(name, file_name, sizeof file_name);
        std::memcpy(pen_header.name, name, sizeof pen_header.name);
        if (save_as_typed(name) == 0) return RECORD_SAVED;
        why = errno;
        std::snprintf(failed, sizeof failed, "%s", name);
    }
}

}  // namespace

namespace {
bool taking_samples = false;
}  // namespace

bool pen_recording() {
    return taking_samples;
}

int record_pen_file(char* name) {
    bool running = true;
    int countdown = 5;
    int last_second = time_of_day_seconds();
    pen_header_init();
    pen_count = 0;
    std::memset(pen_canvas, 0, sizeof pen_canvas);
    clear_back(0);

    char text[64];
    // Five seconds to move the pen to where the drawing starts. Keys wait meanwhile.
    while (countdown >= 0 && !quit_requested()) {
        int seconds = time_of_day_seconds();
        if (seconds != last_second) {
            last_second = seconds;
            --countdown;
        }
        clear_back(0);
        text_panel(150, 200, 450, 230, 7, 8, 15, johab("5초 동안 포지션으로 이동하세요.").data());
        std::snprintf(text, sizeof text, johab("카운트:%d").data(), countdown);
        text_panel(200, 250, 400, 270, 15, 7, 8, text);
        mouse_read();
        blit_sprite(mouse.x >> 1, mouse.y >> 1, 16, 16, cursor_sprite);
        present();
        delay_ms(10);
    }
    if (quit_requested()) {
        // Nothing was drawn: an earlier file of this name is worth more than an empty recording.
        std::fprintf(stderr, "%s: ended during the countdown: nothing was recorded or saved\n",
                     program_invocation_short_name);
        return RECORD_NOTHING;
    }

    last_second = time_of_day_seconds();
    int rate = 0, passes = 0, elapsed = 0;
    std::memcpy(pen_header.name, name, sizeof pen_header.name);
    const size_t frame =
        screen.size < int32_t(sizeof pen_canvas) ? size_t(screen.size) : sizeof pen_canvas;
    taking_samples = true;
    while (running) {
        mouse_read();
        const int32_t x = mouse.x >> 1, y = mouse.y >> 1;
        const int buttons = mouse.buttons;
        if (buttons == 0) {
            store(x, y, PEN_FLAG_UP);
        } else if (buttons == 1) {
            blit_sprite_to(x, y, sprite_bank.width[0], sprite_bank.height[0], sprite_bank.pixels[0],
                           pen_canvas);
            store(x, y, PEN_FLAG_DOWN);
        } else {
            // A clear of the canvas is stored as a pen-down sample at the top-left corner.
            store(0, 0, PEN_FLAG_DOWN);
            std::memset(pen_canvas, 0, sizeof pen_canvas);
        }
        if (key_waiting()) {
            int key = read_key();
            if (key == 'q' || key == 'Q') running = false;
        }
        if (quit_requested()) running = false;  // closed window or signal: save as on "q"
        if (screen.back) std::memcpy(screen.back, pen_canvas, frame);
        show_pen(x, y);
        int seconds = time_of_day_seconds();
        ++passes;
        if (seconds != last_second) {
            last_second = seconds;
            rate = passes;
            passes = 0;
            ++elapsed;
        }
        std::snprintf(text, sizeof text, "sec:%d frame:%d Q end ", elapsed, rate);
        text_panel(0, 460, 639, 479, 7, 8, 15, text);
        present();
        ++pen_count;
        if (pen_count >= PEN_RECORD_MAX) running = false;  // full: end and save as on "q"
        if (buttons == 2) {
            // One right click clears once, however long the button is held. The wait lets
            // time pass so that the release can arrive.
            do {
                delay_ms(1);
                mouse_read();
            } while (mouse.buttons == 2 && !quit_requested());
            last_second = time_of_day_seconds();
        }
    }
    taking_samples = false;
    return save_or_ask(name);
}
