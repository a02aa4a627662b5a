// inkshow, the player: replays the pen recording file named on the command line.
#include "apps/command_line.h"
#include "apps/pen/pen.h"
#include "gfx/display/screen.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/input/console.h"

namespace {

const ProgramUsage USAGE{
    .name = "inkshow",
    .synopsis = "FILE.pen",
    .about =
        "Replays the pen recording FILE.pen once and ends: ] and [ change the speed, q stops.\n"
        "FILE.pen is read once, before the display opens, so it may be a pipe; - reads standard\n"
        "input.\n",
    .min_names = 1,
    .max_names = 1,
    .names = "one pen recording to replay"};

// A wrong call never gets here: the display stays untouched.
int show(const CommandLine& line) {
    const char* name = line.names[0].c_str();
    // The recording is read once, before the display opens: a pipe gives its bytes only once,
    // and what cannot be replayed is said in text mode.
    if (load_pen_file_saying(name) != 0) return 1;
    if (open_pen_display() != 0) return 1;
    play_pen_recording();
    gfx_close();
    if (display_lost()) return 1;
    if (quit_signal() != 0) return 130;  // interrupted, as a shell reports Ctrl+C
    return output_lost() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, show);
}
