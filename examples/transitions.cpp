// Screen transitions: two pictures take turns through a mosaic, a row dissolve, a melt of
// shifted rows, a fan wipe and a shake. Each transition reveals the backdrop, where the next
// picture waits with the transition's name on it. A key ends it after the running transition.
#include <inkcraft/gfx.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool stop = false;

// Presents `frames` frames, watching for a key or the request to end.
void hold(int frames) {
    for (int i = 0; i < frames && !stop; ++i) {
        present();
        if (key_waiting()) read_key(), stop = true;
        if (quit_requested()) stop = true;
    }
}

// Puts picture 0 (diagonal bands of eight colour ramps) or 1 (rings of the blue ramp) with
// `name` in a panel into the backdrop; the picture on the screen stays as it is.
void next_picture(int picture, const char* name) {
    const std::vector<uint8_t> shown(screen.back, screen.back + screen.size);
    const int ramps[] = {176, 88, 104, 48, 112, 32, 64, 200};
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const int r = int(std::sqrt(double((x - 320) * (x - 320) + (y - 240) * (y - 240))));
            const int ring = r / 3 % 16;  // 0-15, then down again: a smooth shade each way
            const int c = picture == 0 ? ramps[(x + y) / 80 % 8] + (x + 3 * y) / 16 % 4
                                       : 32 + (r / 3 / 16 % 2 == 0 ? ring : 15 - ring);
            screen.back[screen.rows[y] + x] = uint8_t(c);
        }
    }
    text_panel(180, 212, 459, 267, 15, 1, 15, name);
    std::memcpy(screen.backdrop, screen.back, size_t(screen.size));
    std::memcpy(screen.back, shown.data(), shown.size());
}

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    next_picture(1, johab("화면 전환 - transitions").data());
    std::memcpy(screen.back, screen.backdrop, size_t(screen.size));
    hold(90);
    while (!stop) {
        next_picture(0, "mosaic_from_backdrop");
        for (int block = 48; block >= 1 && !stop; block -= block > 8 ? 4 : 1) {
            mosaic_from_backdrop(block);
            hold(4);
        }
        hold(60);
        next_picture(1, "dissolve_rows_reveal");
        if (!stop) dissolve_rows_reveal();
        hold(60);
        // A melt: rows slide apart, even ones left and odd ones right, further at each step.
        for (int step = 1; step <= 40 && !stop; ++step) {
            for (int y = 0; y < screen.height; ++y) {
                if (y % 2 == 0) shift_row_left(y, step + y % 7);
                if (y % 2 == 1) shift_row_right(y, step + y % 5);
            }
            hold(2);
        }
        next_picture(0, "fan_reveal_clockwise");
        if (!stop) fan_reveal_clockwise();
        hold(30);
        for (int i = 0; i < 30 && !stop; ++i) {
            jitter_screen();  // a shake: rows and columns a pixel or two off
            hold(2);
        }
        next_picture(1, "jitter_screen, then again");
        std::memcpy(screen.back, screen.backdrop, size_t(screen.size));
        hold(90);
    }
    gfx_close();
    return 0;
}
