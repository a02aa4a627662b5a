// Catch: apples fall into the basket the arrow keys move (down and up from the event queue),
// timed by the clock (ticks_ms), the score in Korean from UTF-8; F12 saves the screen as
// catch1.png, catch2.png, ... Its pictures are a PCX of its own, catch.pcx, in an image
// (load_pcx_into); the first run draws and saves it (save_pcx), for a paint program to change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <inkcraft/gfx.h>

namespace {

constexpr int32_t SIZE = 32;  // the apple over the basket, one 32 × 64 picture
constexpr int32_t BASKET_Y = 420, MOVE = 300, FALL = 180;  // pixels a second
constexpr uint32_t EVERY_MS = 700;  // a new apple, over the oldest: that one has fallen

// A red apple with a green leaf over a brown basket with yellow bands, saved as catch.pcx.
int save_sprites() {
    static uint8_t pixels[2 * SIZE * SIZE];
    for (int32_t y = 0; y < 2 * SIZE; ++y) {
        for (int32_t x = 0, dx = -16, dy = y - 18; x < SIZE; ++x, ++dx) {
            uint8_t& c = pixels[y * SIZE + x];
            c = dx * dx + dy * dy < 100 ? 12 : y < 8 && dx >= 0 && dx < 8 - y ? 10 : 0;
            if (y >= 48 && std::abs(dx) < 16 - (y - 48) / 2) c = y % 5 ? 6 : 14;
        }
    }
    return save_pcx("catch.pcx", PcxImage{pixels, SIZE, 2 * SIZE}, current_palette);
}

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    PcxImage sprites;
    if (load_pcx_into("catch.pcx", sprites, nullptr) != PCX_LOADED &&
        (save_sprites() != 0 || load_pcx_into("catch.pcx", sprites, nullptr) != PCX_LOADED)) {
        std::fprintf(stderr, "catch: %s\n", gfx_error());
        return 1;
    }
    int32_t apple_x[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // -1: caught, fallen or none yet
    uint32_t born[8] = {}, last = 0, spawned = 0;
    int32_t x = 304000, dir = 0, score = 0, missed = 0, shots = 0;  // x: in 1/1000 pixel
    char line[64], said[128] = "";
    for (bool running = true; running;) {
        for (Event e; poll_event(e);) {
            const bool down = e.type == EVENT_KEY_DOWN, up = e.type == EVENT_KEY_UP;
            if (e.type == EVENT_QUIT || (down && e.scan == KEY_ESC)) running = false;
            if ((down || up) && (e.scan == KEY_LEFT || e.scan == KEY_RIGHT))
                dir = up ? 0 : e.scan == KEY_LEFT ? -1 : 1;
            if (down && e.scan == KEY_F12) {
                std::snprintf(line, sizeof line, "catch%d.png", ++shots);
                const bool ok = save_screen_png(line) == 0;  // else gfx_error says why
                std::snprintf(said, sizeof said, ok ? "저장함: %s" : "%s", ok ? line : gfx_error());
            }
        }
        const uint32_t now = ticks_ms();
        x = std::clamp(x + dir * int32_t(now - last) * MOVE, 0, (screen.width - SIZE) * 1000);
        last = now;
        if (now - spawned >= EVERY_MS) {
            const uint32_t i = now / EVERY_MS % 8;
            apple_x[i] = int32_t(now * 7919 % 608), born[i] = spawned = now;
        }
        clear_back(1);
        for (int i = 0; i < 8; ++i) {
            const int32_t y = int32_t(now - born[i]) * FALL / 1000 - SIZE;
            const bool caught =
                y >= BASKET_Y - 12 && y < BASKET_Y && std::abs(apple_x[i] - x / 1000) < 20;
            if (apple_x[i] >= 0 && (caught || y >= screen.height))
                apple_x[i] = -1, ++(caught ? score : missed);
            if (apple_x[i] >= 0) blit_sprite(apple_x[i], y, SIZE, SIZE, sprites.pixels);
        }
        fill_rect(0, BASKET_Y + SIZE, screen.width - 1, screen.height - 1, 2);  // the grass
        blit_sprite(x / 1000, BASKET_Y, SIZE, SIZE, sprites.pixels + SIZE * SIZE);
        std::snprintf(line, sizeof line, "사과 받기   점수: %d   놓침: %d", score, missed);
        draw_utf8_text(16, 8, TEXT_BOLD, 15, line);
        draw_utf8_text(16, 32, 0, 14, said);
        draw_utf8_text(16, 460, 0, 15, "화살표: 바구니   F12: 화면 저장   Esc: 끝");
        present();
    }
    free_pcx_image(sprites);
    gfx_close();
    return 0;
}
