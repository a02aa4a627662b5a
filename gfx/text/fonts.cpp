// The font store and its loading.
#include "gfx/text/fonts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gfx/files/data_files.h"

uint8_t latin_font[LATIN_FONT_BYTES] = {};
uint8_t hangul_initials[HANGUL_INITIALS_BYTES] = {};
uint8_t hangul_medials[HANGUL_MEDIALS_BYTES] = {};
uint8_t hangul_finals[HANGUL_FINALS_BYTES] = {};

namespace {

// Reads `bytes` into `target` as one read; a short file leaves the rest zero.
void read_section(std::FILE* f, uint8_t* target, size_t bytes) {
    std::memset(target, 0, bytes);
    size_t got = std::fread(target, 1, bytes, f);
    (void)got;
}

}  // namespace

void load_fonts() {
    if (std::FILE* f = open_data_file("hangul.fnt")) {
        read_section(f, hangul_initials, sizeof hangul_initials);
        read_section(f, hangul_medials, sizeof hangul_medials);
        read_section(f, hangul_finals, sizeof hangul_finals);
        std::fclose(f);
    } else {
        std::fprintf(stderr, "%s: cannot open hangul.fnt (looked %s); Korean text will not show\n",
                     program_invocation_short_name, data_search_places().c_str());
    }
    if (std::FILE* f = open_data_file("english.fnt")) {
        read_section(f, latin_font, sizeof latin_font);
        std::fclose(f);
    } else {
        std::fprintf(stderr, "%s: cannot open english.fnt (looked %s); Latin text will not show\n",
                     program_invocation_short_name, data_search_places().c_str());
    }
}
