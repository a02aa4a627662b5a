// The maker's menu: three buttons worked with the mouse, or with the keys 1, 2 and 3.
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

constexpr auto RECORD_LABEL = johab("펜 에니메이션 만들기");
constexpr auto PLAY_LABEL = johab("펜 에니메이션 보기");
constexpr auto QUIT_LABEL = johab("프로그램 끝내기");
constexpr auto RECORD_PROMPT = johab("에니메이션 파일의 이름을 써주세요.");
constexpr auto PLAY_PROMPT = johab("재생될 펜 파일 이름을 써주세요.");

struct Button {
    int x1, y1, x2, y2;
    const char* label;
    char key;  // typed, it chooses the button as a click does
    int choice;
};

const Button BUTTONS[] = {
    {200, 150, 400, 180, RECORD_LABEL.data(), '1', MENU_RECORD},
    {200, 190, 400, 220, PLAY_LABEL.data(), '2', MENU_PLAY},
    {200, 230, 400, 260, QUIT_LABEL.data(), '3', MENU_QUIT},
};

// The button the mouse clicks or the key typed chooses this turn, or null.
const Button* chosen(int x, int y) {
    int typed = key_waiting() ? read_key() : -1;
    if (typed == 0) read_key();  // a key without a character: its scan code follows
    for (const Button& b : BUTTONS) {
        if (typed == b.key) return &b;
    }
    if (mouse.buttons != 1) return nullptr;  // only the left button alone is a click
    for (const Button& b : BUTTONS) {
        if (point_in_rect(x, y, b.x1, b.y1, b.x2, b.y2)) return &b;
    }
    return nullptr;
}

}  // namespace

int main_menu() {
    for (;;) {
        if (quit_requested()) return MENU_QUIT;
        clear_back(0);
        for (const Button& b : BUTTONS) text_panel(b.x1, b.y1, b.x2, b.y2, 7, 8, 15, b.label);
        mouse_read();
        const int x = mouse.x >> 1, y = mouse.y >> 1;
        blit_sprite(x, y, 16, 16, cursor_sprite);
        present();
        const Button* b = chosen(x, y);
        if (!b) continue;
        if (b->choice == MENU_RECORD) {
            clear_back(0);
            ask_file_name(RECORD_PROMPT.data());
        } else if (b->choice == MENU_PLAY) {
            clear_back(0);
            show_recording_list();  // under the prompt, which draws only its own rows
            ask_file_name(PLAY_PROMPT.data());
        }
        // A request to end that came while a name was typed ends the program.
        return quit_requested() ? MENU_QUIT : b->choice;
    }
}
