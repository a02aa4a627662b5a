// A PCX viewer: shows a 256-colour PCX image (sample.pcx unless a file is named) centred on the
// screen in its own palette, with its name and size under it. A key ends it.
//   pcxview [FILE.pcx]
#include <inkcraft/gfx.h>
#include <cstdio>
#include <cstdlib>

namespace {

// The entry of the current palette nearest to white: the image's palette has no fixed one.
int brightest() {
    int best = 0;
    for (int i = 1; i < 256; ++i) {
        const uint8_t *a = current_palette + 3 * i, *b = current_palette + 3 * best;
        if (a[0] + a[1] + a[2] > b[0] + b[1] + b[2]) best = i;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: pcxview [FILE.pcx]\n");
        return 2;
    }
    const char* name = argc == 2 ? argv[1] : "sample.pcx";
    if (gfx_open(0x101) != 0) return 1;
    const int result = load_pcx_image(name, 1);  // 1: the image's palette too
    if (result != PCX_LOADED) {
        std::fprintf(stderr, "pcxview: %s\n", gfx_error());  // which file, and what is wrong
        gfx_close();
        return 1;
    }
    clear_back(0);
    show_image_centred();
    const int white = brightest();
    const int x1 = pcx_image.off_x - 1, y1 = pcx_image.off_y - 1;
    const int x2 = x1 + pcx_image.width + 1, y2 = y1 + pcx_image.height + 1;
    hline(x1, x2, y1, white), hline(x1, x2, y2, white);
    vline(x1, y1, y2, white), vline(x2, y1, y2, white);
    draw_text(x1, y2 + 8, 0, white, "%s  %d x %d", name, int(pcx_image.width),
              int(pcx_image.height));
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
