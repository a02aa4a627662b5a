// Keys: a game of speed. Press the key of the letter shown before its bar runs out; 30 seconds
// a round. The clock (ticks_ms), keys by name (KEY_*, held through the keyboard handler) and
// Korean text from UTF-8 (draw_utf8_text). Esc (or closing the window) ends it.
#include <cstdint>
#include <cstdio>

#include <inkcraft/gfx.h>

namespace {

struct Target {
    uint8_t key;
    const char* letter;
};
constexpr Target TARGETS[] = {{KEY_A, "A"}, {KEY_S, "S"}, {KEY_D, "D"}, {KEY_F, "F"},
                              {KEY_J, "J"}, {KEY_K, "K"}, {KEY_L, "L"}};
constexpr int TARGET_COUNT = sizeof TARGETS / sizeof TARGETS[0];
constexpr uint32_t ROUND_MS = 30000;
constexpr uint32_t TURN_MS = 1500;  // the time one letter stays

// Centred across the screen: utf8_text_width gives the text's width in pixels.
void centred(int32_t y, int flags, int colour, const char* utf8) {
    draw_utf8_text((screen.width - utf8_text_width(utf8)) / 2, y, flags, colour, utf8);
}

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    kbd_install();  // keys are held flags from now on; the console stays empty
    int target = 0, score = 0, missed = 0;
    uint32_t shown = 0;    // when the letter came up
    bool released = true;  // a hit counts only after every key was let go
    char line[64];
    uint32_t now = 0;
    // key_state keeps a tap of Esc too short to be seen held between two frames.
    while (!quit_requested() && !key_state[KEY_ESC] && (now = ticks_ms()) < ROUND_MS) {
        const bool hit = released && key_held(TARGETS[target].key);
        if (!any_key_held()) released = true;
        if (hit || now - shown >= TURN_MS) {
            if (hit) {
                ++score;
                released = false;
            } else {
                ++missed;
            }
            target = int((target + 1 + now % (TARGET_COUNT - 1)) % TARGET_COUNT);
            shown = now;
        }
        clear_back(231);
        centred(40, TEXT_BOLD, 15, "빨리 누르기 - 보이는 글자의 키를 누르세요");
        fill_rect(270, 160, 369, 259, 1);
        draw_utf8_text(312, 202, TEXT_BOLD | TEXT_OUTLINE, 14, TARGETS[target].letter);
        const int32_t left = int32_t(100 * (TURN_MS - (now - shown)) / TURN_MS);
        fill_rect(270, 270, 269 + left, 279, left > 30 ? 10 : 12);
        std::snprintf(line, sizeof line, "점수: %d   놓침: %d", score, missed);
        centred(320, 0, 15, line);
        std::snprintf(line, sizeof line, "남은 시간: %u초",
                      unsigned((ROUND_MS - now + 999) / 1000));
        centred(350, TEXT_GRADIENT, 32, line);
        centred(440, 0, 7, "Esc: 끝");
        present();
    }
    if (now >= ROUND_MS) {
        // Time is up: the score stays until a key is pressed (or the window closes).
        centred(390, TEXT_UNDERLINE, 14, "끝! 아무 키나 누르세요");
        while (any_key_held() && !quit_requested()) present();
        while (!any_key_held() && !quit_requested()) present();
    }
    kbd_remove();
    gfx_close();
    return 0;
}
