// penframe FILE SAMPLES OUT.png: writes the picture inkshow shows once SAMPLES samples of FILE
// have been taken at speed 1 (0: the screen before the first frame; more than the recording
// holds: its last frame), made at once on the headless host as the replay makes it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "apps/command_line.h"
#include "apps/pen/pen.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "platform/inspect.h"
#include "platform/power.h"
#include "platform/replace_file.h"

namespace {

const ProgramUsage USAGE{
    .name = "penframe",
    .synopsis = "FILE SAMPLES OUT.png",
    .about =
        "Replays the pen recording FILE as inkshow does, without a window, and writes the picture\n"
        "shown once SAMPLES samples have been taken at speed 1 into OUT.png (0: the screen before\n"
        "the first frame; more than the recording holds: its last frame).\n",
    .min_names = 3,
    .max_names = 3,
    .names = "a pen recording, a number of samples and the PNG to write"};

int draw(const CommandLine& line) {
    const char* recording = line.names[0].c_str();
    const char* count = line.names[1].c_str();
    const char* out = line.names[2].c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long samples = std::strtoul(count, &end, 10);
    if (*count < '0' || *count > '9' || *end != '\0' || errno != 0 || samples > 0xFFFFFFFFul) {
        return usage_error(USAGE, quoted(count) + " is not a number of samples");
    }
    if (same_file(out, recording)) {
        std::fprintf(stderr, "penframe: the output %s is the recording %s\n",
                     shown_name(out).c_str(), shown_name(recording).c_str());
        return 2;
    }
    // The recording first, whatever SAMPLES: nothing is written for one that cannot be read.
    // Past the screen before the first frame, a recording of no samples has no picture.
    const RecordingNeed need = samples > 0 ? RecordingNeed::samples : RecordingNeed::header;
    if (load_pen_file_saying(recording, RecordingSource::any, need) != 0) return 1;

    pc::Config config;
    config.host = pc::HostKind::headless;
    config.idle_timeout_ms = 0;
    pc::boot_or_exit(config);
    if (open_pen_display() != 0) return 1;
    if (samples > 0) {
        draw_replay_picture(uint32_t(samples), 1);
        present();
    }
    errno = 0;
    const bool written = pc::write_png(out, pc::scan_out());
    const int why = errno;
    free_sprite_bank();
    gfx_close();
    if (!written) {
        std::fprintf(stderr, "penframe: cannot write %s: %s\n", shown_name(out).c_str(),
                     replace_failure(why).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, draw);
}
