// penframe FILE SAMPLES OUT.png: replays FILE as inkshow does, on the headless host, and writes
// the picture shown once SAMPLES samples have been taken at speed 1 (0: the screen before the
// first frame; more than the recording holds: its last frame).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/command_line.h"
#include "apps/pen/pen.h"
#include "gfx/display/screen.h"
#include "gfx/files/replace_file.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/mouse.h"
#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/power.h"

namespace {

struct Grab {
    uint32_t samples = 0;
    std::string out;
    bool written = false;
    bool failed = false;
};

void write(Grab& g) {
    g.written = true;
    if (!pc::write_png(g.out, pc::scan_out())) g.failed = true;
}

void on_retrace(void* user, uint64_t) {
    Grab& g = *static_cast<Grab*>(user);
    const PlaybackProgress& p = playback_progress;
    if (g.written) return;
    if (p.taken >= g.samples || !p.running) {
        write(g);
        pc::Key q;
        if (pc::key_by_name("q", q)) pc::press_key(q, 0);  // nothing more is wanted
    }
}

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
    Grab grab;
    grab.samples = uint32_t(samples);
    grab.out = argv[3];

    pc::Config config;
    config.host = pc::HostKind::headless;
    config.idle_timeout_ms = 0;
    pc::boot_or_exit(config);
    if (open_pen_display() != 0) return 1;
    if (grab.samples == 0) {
        write(grab);
    } else {
        pc::set_retrace_observer(on_retrace, &grab);
        if (play_pen_file(argv[1]) != 0) {
            std::fprintf(stderr, "penframe: cannot read %s\n", argv[1]);
            return 1;
        }
        pc::set_retrace_observer(nullptr, nullptr);
    }
    free_sprite_bank();
    gfx_close();
    if (!grab.written) {
        std::fprintf(stderr, "penframe: %s holds no samples\n", argv[1]);
        return 1;
    }
    if (grab.failed) {
        std::fprintf(stderr, "penframe: cannot write %s\n", grab.out.c_str());
        return 1;
    }
    return 0;
}
