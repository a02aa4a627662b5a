// Events: one loop over the event queue. Keys, mouse buttons and the request to end come in
// order and are listed as they come; the pointer's motion moves a cross, a click leaves a dot.
// The window: F switches full screen, 1 to 3 set its scale (a window only). Esc, or closing
// the window, ends it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <inkcraft/gfx.h>

namespace {

constexpr int LINES = 22;  // the events listed, the newest at the bottom
char lines[LINES][64];
struct Dot {
    int32_t x, y, button;
};
constexpr int DOTS = 64;  // the newest clicks
Dot dots[DOTS];
int dot_count = 0;

// One event in words, onto the list.
void list(const Event& e) {
    const char* const BUTTONS[] = {"왼쪽", "오른쪽", "가운데"};
    const char c = e.character >= 0x20 && e.character < 0x7F ? char(e.character) : ' ';
    char* line = lines[LINES - 1];
    std::memmove(lines[0], lines[1], sizeof lines - sizeof lines[0]);
    if (e.type == EVENT_KEY_DOWN || e.type == EVENT_KEY_UP) {
        const int n = std::snprintf(line, sizeof lines[0], "키 %s  스캔 %02Xh%s  ",
                                    e.type == EVENT_KEY_DOWN ? "누름" : "뗌", e.scan,
                                    e.extended ? " E0h" : "");
        std::snprintf(line + n, sizeof lines[0] - size_t(n),
                      e.character ? "글자 '%c' (%d)" : "글자 없음", c, e.character);
    } else if (e.type == EVENT_MOUSE_DOWN || e.type == EVENT_MOUSE_UP) {
        std::snprintf(line, sizeof lines[0], "%s 단추 %s  (%d, %d)", BUTTONS[e.button % 3],
                      e.type == EVENT_MOUSE_DOWN ? "누름" : "뗌", e.x, e.y);
    } else {
        std::snprintf(line, sizeof lines[0], "끝내기 요청");
    }
}

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    set_window_title("events - inkcraft");
    int32_t x = 320, y = 240;
    bool full = false, running = true;
    while (running) {
        Event e;
        while (running && poll_event(e)) {  // everything that came since the last frame
            if (e.type == EVENT_MOUSE_MOTION) {
                x = e.x, y = e.y;
                continue;
            }
            list(e);
            if (e.type == EVENT_QUIT || (e.type == EVENT_KEY_DOWN && e.scan == KEY_ESC))
                running = false;
            if (e.type == EVENT_MOUSE_DOWN) dots[dot_count++ % DOTS] = {e.x, e.y, e.button};
            if (e.type == EVENT_KEY_DOWN && e.scan == KEY_F) set_fullscreen(full = !full);
            if (e.type == EVENT_KEY_DOWN && e.scan >= KEY_1 && e.scan <= KEY_3)
                set_window_scale(e.scan - KEY_1 + 1);
        }
        clear_back(1);
        draw_utf8_text(16, 8, TEXT_BOLD, 14, "이벤트 - 키, 마우스, 끝내기 요청");
        for (int i = 0; i < LINES; ++i) draw_utf8_text(16, 40 + 18 * i, 0, 15, lines[i]);
        for (int i = 0; i < DOTS && i < dot_count; ++i)
            fill_rect(dots[i].x - 2, dots[i].y - 2, dots[i].x + 2, dots[i].y + 2,
                      10 + dots[i].button);
        draw_line(x - 6, y, x + 6, y, 15);
        draw_line(x, y - 6, x, y + 6, 15);
        char where[32];
        std::snprintf(where, sizeof where, "(%d, %d)", x, y);
        draw_utf8_text(520, 8, 0, 7, where);
        present();
    }
    gfx_close();
    return 0;
}
