// penframe FILE SAMPLES OUT.png: writes the picture inkshow shows once SAMPLES samples of FILE
// have been taken at speed 1 (0: the screen before the first frame; more than the recording
// holds: its last frame), made at once on the headless host as the replay makes it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/command_line.h"
#include "apps/pen/pen.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/replace_file.h"
#include "gfx/files/sprite_bank.h"
#include "platform/inspect.h"
#include "platform/power.h"

namespace {

constexpr ProgramUsage USAGE{
    "penframe", "FILE SAMPLES OUT.png",
    "Replays the pen recording FILE as inkshow does, without a window, and writes the picture\n"
    "shown once SAMPLES samples have been taken at speed 1 into OUT.png (0: the screen before\n"
    "the first frame; more than the recording holds: its last frame).\n"};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, USAGE)) return 0;
    if (argc != 4 || looks_like_option(argv[1])) return usage_error(USAGE);
    char* end = nullptr;
    errno = 0;
    unsigned long samples = std::strtoul(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || errno != 0 || samples > 0xFFFFFFFFul) {
        std::fprintf(stderr, "penframe: %s is not a number of samples\n", argv[2]);
        return 2;
    }
    if (same_file(argv[3], argv[1])) {
        std::fprintf(stderr, "penframe: the output %s is the recording %s\n", argv[3], argv[1]);
        return 2;
    }
    const char* out = argv[3];
    // The recording first, whatever SAMPLES: nothing is written for one that cannot be read.
    // Past the screen before the first frame, a recording of no samples has no picture.
    const RecordingNeed need = samples > 0 ? RecordingNeed::samples : RecordingNeed::header;
    if (load_pen_file_saying(argv[1], RecordingSource::any, need) != 0) return 1;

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
    const int cause = errno;
    free_sprite_bank();
    gfx_close();
    if (!written) {
        std::fprintf(stderr, "penframe: cannot write %s: %s\n", out,
                     cause != 0 ? std::strerror(cause) : "the PNG encoder failed");
        return 1;
    }
    return 0;
}
