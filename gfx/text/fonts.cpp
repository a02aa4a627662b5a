// The font store and its loading.
#include "gfx/text/fonts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/error.h"
#include "gfx/files/data_files.h"

uint8_t latin_font[LATIN_FONT_BYTES] = {};
uint8_t hangul_initials[HANGUL_INITIALS_BYTES] = {};
uint8_t hangul_medials[HANGUL_MEDIALS_BYTES] = {};
uint8_t hangul_finals[HANGUL_FINALS_BYTES] = {};

namespace {

// Reads `bytes` into `target` as one read; a short file leaves the rest zero. The bytes read.
size_t read_section(std::FILE* f, uint8_t* target, size_t bytes) {
    std::memset(target, 0, bytes);
    return std::fread(target, 1, bytes, f);
}

// Says in gfx_error that font `name` held only `got` of its `bytes` (only a copy in the working
// directory is taken when no whole one is found).
void font_short(const char* name, size_t got, size_t bytes) {
    if (got < bytes) {
        gfx_set_error(std::string(name) + " holds only " + std::to_string(got) + " of its " +
                      std::to_string(bytes) + " bytes; the glyphs past them draw blank");
    }
}

// Says that font `name` was not found, and why `what` will not show.
void font_missing(const char* name, const char* what) {
    const std::string line = std::string("cannot open ") + name + " (looked " +
                             data_search_places() + "); " + what + " text will not show";
    gfx_set_error(line);
    gfx_message(GfxMessageStream::error, line);
}

}  // namespace

void load_fonts() {
    if (std::FILE* f = open_data_file("hangul.fnt")) {
        size_t got = read_section(f, hangul_initials, sizeof hangul_initials);
        got += read_section(f, hangul_medials, sizeof hangul_medials);
        got += read_section(f, hangul_finals, sizeof hangul_finals);
        std::fclose(f);
        font_short("hangul.fnt", got, HANGUL_FONT_BYTES);
    } else {
        font_missing("hangul.fnt", "Korean");
    }
    if (std::FILE* f = open_data_file("english.fnt")) {
        const size_t got = read_section(f, latin_font, sizeof latin_font);
        std::fclose(f);
        font_short("english.fnt", got, LATIN_FONT_BYTES);
    } else {
        font_missing("english.fnt", "Latin");
    }
}
