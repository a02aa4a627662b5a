// Saving the screen or the back buffer, read back through the display window and the DAC.
#include "gfx/display/screenshot.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/display/vesa.h"
#include "gfx/error.h"
#include "gfx/raster/pcx.h"
#include "platform/inspect.h"
#include "platform/replace_file.h"
#include "platform/shown_name.h"

namespace {

constexpr int32_t BANK_BYTES = 65536;

enum class Source { screen, back };
enum class Format { pcx, png };

// The picture to save: palette indices row after row, and the DAC.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Palette dac{};
};

// Video memory read back bank by bank through the window, as present() writes it.
void read_screen(std::vector<uint8_t>& out) {
    if (screen.bank_count > 0) {
        for (int32_t i = 0; i < screen.bank_count; ++i) {
            vbe_set_bank(i);
            std::memcpy(out.data() + size_t(i) * BANK_BYTES, screen.window, BANK_BYTES);
        }
        if (screen.bank_tail > 0) {
            vbe_set_bank(screen.bank_count);
            std::memcpy(out.data() + size_t(screen.bank_count) * BANK_BYTES, screen.window,
                        size_t(screen.bank_tail));
        }
    } else {
        std::memcpy(out.data(), screen.window, out.size());  // mode 13h: the whole frame
    }
}

bool take(Source from, Picture& picture) {
    if (screen.back == nullptr || screen.rows == nullptr || screen.window == nullptr ||
        screen.size <= 0)
        return false;
    picture.width = screen.width;
    picture.height = screen.height;
    picture.pixels.resize(size_t(screen.size));
    if (from == Source::back) {
        for (int32_t y = 0; y < screen.height; ++y)
            std::memcpy(picture.pixels.data() + size_t(y) * size_t(screen.width),
                        screen.back + screen.rows[y], size_t(screen.width));
    } else {
        read_screen(picture.pixels);
    }
    get_palette(picture.dac);
    return true;
}

int save(const char* name, Source from, Format format) {
    const char* what = from == Source::screen ? "the screen" : "the back buffer";
    if (name == nullptr) {
        gfx_set_error(std::string("cannot save ") + what + " without a file name");
        errno = EINVAL;
        return -1;
    }
    Picture picture;
    if (!take(from, picture)) {
        gfx_set_error("cannot save " + std::string(what) + " as " + shown_name(name) +
                      ": no display is open");
        errno = EINVAL;
        return -1;
    }
    if (format == Format::pcx) {
        PcxImage image;
        image.pixels = picture.pixels.data();
        image.width = picture.width;
        image.height = picture.height;
        return save_pcx(name, image, picture.dac);
    }
    pc::Frame frame;
    frame.width = picture.width;
    frame.height = picture.height;
    frame.pixels = std::move(picture.pixels);
    std::memcpy(frame.dac, picture.dac, sizeof frame.dac);
    if (!pc::write_png(name, frame)) {
        const int why = errno;
        gfx_set_error("cannot write " + shown_name(name) + ": " + replace_failure(why));
        errno = why;
        return -1;
    }
    return 0;
}

}  // namespace

int save_screen_pcx(const char* name) {
    return save(name, Source::screen, Format::pcx);
}

int save_screen_png(const char* name) {
    return save(name, Source::screen, Format::png);
}

int save_back_pcx(const char* name) {
    return save(name, Source::back, Format::pcx);
}

int save_back_png(const char* name) {
    return save(name, Source::back, Format::png);
}
