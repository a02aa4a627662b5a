// inkcraft, the maker: record pen animations and replay them from a menu.
#include <cerrno>
#include <cstdio>
#include <string>

#include "apps/command_line.h"
#include "apps/inkcraft/menu.h"
#include "apps/pen/pen.h"
#include "apps/pen/typed_name.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/console.h"
#include "gfx/raster/panels.h"
#include "gfx/text/entry.h"
#include "gfx/text/johab.h"
#include "gfx/time/clock.h"

namespace {

const ProgramUsage USAGE{
    .name = "inkcraft",
    .synopsis = "",
    .about =
        "Records pen animations drawn with the mouse and replays them, from a menu of three\n"
        "buttons: make a pen animation, view one, end the program. It takes no arguments.\n"};

// A name that cannot be replayed is said on the screen, then the menu comes back. Only a
// regular file is opened: a pipe could keep the maker waiting for ever.
void play_or_explain(const char* typed) {
    std::string failure;
    const std::string name = viewing_name(typed);
    if (read_pen_recording(name.c_str(), failure, RecordingSource::regular) == 0) {
        play_pen_recording();
        return;
    }
    if (errno == 0) std::fprintf(stderr, "inkcraft: %s\n", failure.c_str());  // not a recording
    clear_back(0);
    text_panel(150, 200, 450, 230, 7, 8, 15, johab("파일을 열 수 없습니다.").data());
    present();
    delay_ms(1500);
}

int make(const CommandLine&) {
    if (open_pen_display() != 0) return 1;
    bool lost = false;  // a drawing that no file could take: the run failed
    for (;;) {
        int choice = main_menu();
        if (choice == MENU_QUIT) break;
        // An empty name asks for nothing: the menu comes back, at either prompt.
        if (file_name[0] == '\0') continue;
        if (choice == MENU_RECORD) lost = record_pen_file(file_name) == RECORD_LOST || lost;
        if (choice == MENU_PLAY) play_or_explain(file_name);
    }
    free_sprite_bank();
    gfx_close();
    // A display that was lost ended the run before its time, whatever was saved.
    return lost || display_lost() || output_lost() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, make);
}
