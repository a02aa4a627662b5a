// Text: Latin and Hangul in one string, and the effects the text routines offer.
// A key (or closing the window) ends it.
#include <inkcraft/gfx.h>

namespace {

constexpr auto GREETING = johab("안녕하세요, 한글과 Latin");

// One line of the table: an optional first pass under the text, then the text itself.
struct Sample {
    const char* name;
    int under_flags, under_colour;  // under_flags 0: no first pass
    int flags, colour;
};

constexpr Sample SAMPLES[] = {
    {"plain", 0, 0, 0, 15},
    {"TEXT_BOLD", 0, 0, TEXT_BOLD, 14},
    {"TEXT_UNDERLINE", 0, 0, TEXT_UNDERLINE, 11},
    {"TEXT_GRADIENT", 0, 0, TEXT_GRADIENT, 80},
    {"TEXT_SHADOW", TEXT_SHADOW, 0, 0, 15},         // the fringe in black, the text over it
    {"TEXT_OUTLINE", TEXT_OUTLINE, 14, 0, 1},       // a light ring round dark letters
    {"TEXT_OUTLINE only", 0, 0, TEXT_OUTLINE, 10},  // hollow letters
    {"BOLD|GRADIENT|UNDERLINE", 0, 0, TEXT_BOLD | TEXT_GRADIENT | TEXT_UNDERLINE, 32},
};

}  // namespace

int main() {
    if (gfx_open(0x101) != 0) return 1;
    clear_back(231);  // deep navy
    title_window(8, 8, 631, 471, 15, 1, 15, 8, 231,
                 johab("글자와 효과 - text and its effects").data());

    int y = 48;
    for (const Sample& s : SAMPLES) {
        draw_text(32, y, 0, 7, "%s", s.name);
        if (s.under_flags != 0)
            draw_text(232, y, s.under_flags, s.under_colour, "%s", GREETING.data());
        draw_text(232, y, s.flags, s.colour, "%s", GREETING.data());
        y += 40;
    }
    // Darken mode draws no colour: it darkens what lies under the letters.
    const int pastels[] = {32, 48, 80, 104, 112, 144, 160, 184};
    for (int i = 0; i < 8; ++i) fill_rect(224 + 49 * i, y - 6, 272 + 49 * i, y + 21, pastels[i]);
    draw_text(32, y, 0, 7, "TEXT_DARKEN");
    draw_text(232, y, TEXT_DARKEN, 0, "%s", GREETING.data());

    draw_text(32, 440, 0, 7, "%s", johab("아무 키나 누르면 끝납니다 (any key ends)").data());
    while (!quit_requested()) {
        present();
        if (key_waiting()) {
            read_key();
            break;
        }
    }
    gfx_close();
    return 0;
}
