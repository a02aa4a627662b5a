// The maker's menu: three buttons worked with the mouse.
#include "apps/inkcraft/menu.h"

#include "apps/inkcraft/recording_list.h"
#include "apps/pen/pen.h"
#include "gfx/display/back_buffer.h"
#include "gfx/input/console.h"
#include "gfx/input/mouse.h"
#include "gfx/raster/panels.h"
#include "gfx/raster/primitives.h"
#include "gfx/raster/sprites.h"
#include "gfx/text/entry.h"
#include "gfx/text/johab.h"

namespace {

struct Button {
    int x1, y1, x2, y2;
    const char* label;
};

constexpr auto RECORD_LABEL = johab("펜 에니메이션 만들기");
constexpr auto PLAY_LABEL = johab("펜 에니메이션 보기");
constexpr auto QUIT_LABEL = johab("프로그램 끝내기");
constexpr auto RECORD_PROMPT = johab("에니메이션 파일의 이름을 써주세요.");
constexpr auto PLAY_PROMPT = johab("재생될 펜 파일 이름을 써주세요.");

const Button BUTTONS[] = {
    {200, 150, 400, 180, RECORD_LABEL.data()},
    {200, 190, 400, 220, PLAY_LABEL.data()},
    {200, 230, 400, 260, QUIT_LABEL.data()},
};

}  // namespace

int main_menu() {
    int choice = MENU_QUIT;
    bool open = true;
    while (open) {
        if (quit_requested()) return MENU_QUIT;
        clear_back(0);
        for (const Button& b : BUTTONS) text_panel(b.x1, b.y1, b.x2, b.y2, 7, 8, 15, b.label);
        mouse_read();
        const int x = mouse.x >> 1, y = mouse.y >> 1;
        blit_sprite(x, y, 16, 16, cursor_sprite);
        present();
        if (mouse.buttons != 1) continue;  // only the left button alone is a click
        if (point_in_rect(x, y, 200, 150, 400, 180)) {
            choice = MENU_RECORD;
            open = false;
            clear_back(0);
            ask_file_name(RECORD_PROMPT.data());
        }
        if (point_in_rect(x, y, 200, 190, 400, 220)) {
            choice = MENU_PLAY;
            open = false;
            clear_back(0);
            show_recording_list();  // under the prompt, which draws only its own rows
            ask_file_name(PLAY_PROMPT.data());
        }
        if (point_in_rect(x, y, 200, 230, 400, 260)) {
            choice = MENU_QUIT;
            open = false;
        }
    }
    // A request to end that came while a name was typed ends the program.
    return quit_requested() ? MENU_QUIT : choice;
}
