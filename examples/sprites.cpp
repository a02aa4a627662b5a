// Sprites moved by the keyboard: the arrow keys, held, walk an ink drop among trees (Space runs,
// Esc ends). Sprites lower down are drawn later, so the drop passes behind and before the trees.
#include <inkcraft/gfx.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char* const DROP[] = {
    "......kk......", ".....kbbk.....", "....kbbbbk....", "...kbwbbbbk...", "..kbwbbbbbbk..",
    ".kbbbbbbbbbbk.", ".kbbwkbbwkbbk.", "kbbbwkbbwkbbbk", "kbbbbbbbbbbbbk", "kbbbbddddbbbbk",
    ".kbbbbbbbbbbk.", "..kkbbbbbbkk..", "....kkkkkk....",
};
const char* const TREE[] = {
    "....kkkk....", "..kkGGggkk..", ".kGGggggGgk.", "kGGgggGggghk", "kGgggGgggghk",
    "kgggggggGghk", "kgGggggggghk", ".kgggGgghhk.", "..kkghhhkk..", "....kttk....",
    "....kttk....", "....kttk....", "...kkttkk...",
};

// A sprite from rows of letters, each letter 3 × 3 pixels: '.' is colour 0, transparent.
struct Sprite {
    int w, h;
    std::vector<uint8_t> pixels;
};
Sprite from_art(const char* const* rows, int count) {
    const char* letters = ".kbwdGght";
    const uint8_t colours[] = {0, 241, 9, 15, 1, 50, 55, 60, 6};
    Sprite s{3 * int(std::strlen(rows[0])), 3 * count, {}};
    for (int i = 0; i < s.w * s.h; ++i) {
        const char letter = rows[i / s.w / 3][i % s.w / 3];
        s.pixels.push_back(colours[std::strchr(letters, letter) - letters]);
    }
    return s;
}

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    const Sprite drop = from_art(DROP, 13), tree = from_art(TREE, 13);
    // The meadow, drawn once into the backdrop: grass of three greens and a caption.
    for (int i = 0; i < screen.width * screen.height; ++i) {
        const int x = i % screen.width, y = i / screen.width;
        screen.back[screen.rows[y] + x] = uint8_t(56 + ((x * 7 + y * 13) ^ (x * y)) % 3);
    }
    for (int i = 0; i < 90; ++i) {  // flowers
        const int fx = i * 227 % 640, fy = i * 139 % 450, colour = i % 3 == 0 ? 15 : 13 + i % 2;
        hline(fx - 1, fx + 1, fy, colour);
        vline(fx, fy - 1, fy + 1, colour);
        put_pixel(fx, fy, 14);
    }
    text_panel(0, 456, 639, 479, 15, 2, 15,
               johab("화살표: 움직이기   Space: 빨리   Esc: 끝").data());
    std::memcpy(screen.backdrop, screen.back, size_t(screen.size));
    const int trees[][2] = {{60, 40},   {230, 90},  {420, 30}, {540, 150}, {120, 220},
                            {330, 250}, {500, 330}, {40, 380}, {230, 370}};  // top-left corners
    int x = 420, y = 200;  // the drop's top-left corner
    kbd_install();
    while (!key_state[KEY_ESC] && !quit_requested()) {  // Esc went down
        const int step = key_flags.key_space ? 6 : 3;
        x += step * (key_flags.key_right - key_flags.key_left);
        y += step * (key_flags.key_down - key_flags.key_up);
        x = std::clamp(x, -drop.w / 2, screen.width - drop.w / 2);  // half off the edge at most
        y = std::clamp(y, -drop.h / 2, 456 - drop.h);
        std::memcpy(screen.back, screen.backdrop, size_t(screen.size));
        darken_rect(x + 4, y + drop.h - 3, x + drop.w - 5, y + drop.h + 2);  // its shadow
        // The trees behind the drop's feet first, then the drop, then the trees in front.
        auto draw_trees = [&](bool in_front) {
            for (const auto& t : trees) {
                if ((t[1] + tree.h > y + drop.h) == in_front)
                    blit_sprite(t[0], t[1], tree.w, tree.h, tree.pixels.data());
            }
        };
        draw_trees(false);
        blit_sprite(x, y, drop.w, drop.h, drop.pixels.data());
        draw_trees(true);
        present();
    }
    kbd_remove();
    gfx_close();
}
