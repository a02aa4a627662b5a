// inkshow, the player: replays the pen recording file named on the command line.
#include "apps/command_line.h"
#include "apps/pen/pen.h"
#include "gfx/display/screen.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/input/console.h"

namespace {

constexpr ProgramUsage USAGE{
    "inkshow", "FILE.pen",
    "Replays the pen recording FILE.pen once and ends: ] and [ change the speed, q stops.\n"
    "FILE.pen is read once, before the display opens, so it may be a pipe; - reads standard\n"
    "input.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, USAGE)) return 0;
    if (argc != 2 || looks_like_option(argv[1])) return usage_error(USAGE);  // display untouched
    const char* name = argv[1];
    // The recording is read once, before the display opens: a pipe gives its bytes only once,
    // and what cannot be replayed is said in text mode.
    if (load_pen_file_saying(name) != 0) return 1;
    if (open_pen_display() != 0) return 1;
    play_pen_recording();
    gfx_close();
    if (display_lost()) return 1;
    return quit_signal() != 0 ? 130 : 0;  // interrupted, as a shell reports Ctrl+C
}
