// fontgen: makes hangul.fnt and english.fnt from GNU Unifont's bitmap glyphs.
//
//   fontgen UNIFONT.hex HANGUL.fnt ENGLISH.fnt
//
// The component sets of hangul.fnt are derived from Unifont's precomposed syllables; the run
// checks how well they give the syllables back and fails (status 1, no files written) when
// any syllable without a final differs or the mean difference exceeds 5 pixels, so that a
// Unifont drawn differently is noticed at build time. The files are derived works of Unifont
// and carry its licence, GPL-2.0-or-later.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "gfx/text/hangul.h"
#include "platform/replace_file.h"
#include "tools/fontgen/hangul_derive.h"
#include "tools/fontgen/unifont_hex.h"

namespace {

constexpr uint32_t FIRST_SYLLABLE = 0xAC00;
constexpr double MAX_MEAN_DIFFERENCE = 5.0;

bool syllables_from(const HexFont& font, Syllables& out, std::string& error) {
    out.assign(SYLLABLE_COUNT, Bitmap16{});
    for (int i = 0; i < SYLLABLE_COUNT; ++i) {
        const auto it = font.glyphs.find(FIRST_SYLLABLE + i);
        if (it == font.glyphs.end() || it->second.width != 16) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", FIRST_SYLLABLE + i);
            error = std::string("no 16 x 16 glyph for ") + code;
            return false;
        }
        const std::vector<uint8_t>& b = it->second.bytes;
        for (int r = 0; r < 16; ++r)
            out[i].rows[r] = static_cast<uint16_t>(b[2 * r] << 8 | b[2 * r + 1]);
    }
    return true;
}

// Codes 32-126 from Unifont's 8 × 16 glyphs; 0-31 and 127 stay blank.
bool latin_from(const HexFont& font, std::vector<uint8_t>& out, std::string& error) {
    out.assign(LATIN_FONT_BYTES, 0);
    for (uint32_t c = 32; c <= 126; ++c) {
        const auto it = font.glyphs.find(c);
        if (it == font.glyphs.end() || it->second.width != 8) {
            error = "no 8 x 16 glyph for code " + std::to_string(c);
            return false;
        }
        std::copy(it->second.bytes.begin(), it->second.bytes.end(),
                  out.begin() + LATIN_GLYPH_BYTES * c);
    }
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    return 1;
}

const ProgramUsage USAGE{
    .name = "fontgen",
    .synopsis = "UNIFONT.hex HANGUL.fnt ENGLISH.fnt",
    .about =
        "Derives the programs' fonts from GNU Unifont's .hex glyphs: the Hangul glyph sets into\n"
        "HANGUL.fnt and the Latin font into ENGLISH.fnt.\n",
    .min_names = 3,
    .max_names = 3,
    .names = "Unifont's .hex glyphs and the two fonts to write"};

int generate(const CommandLine& line) {
    const std::vector<std::string>& names = line.names;
    std::string error;
    HexFont unifont;
    if (!read_hex_font(names[0], unifont, error)) return fail(error);
    Syllables syllables;
    std::vector<uint8_t> latin;
    if (!syllables_from(unifont, syllables, error) || !latin_from(unifont, latin, error)) {
        return fail(shown_name(names[0]) + ": " + error);
    }

    const HangulFont font = derive_hangul_font(syllables);
    const FontFigures fig = measure(font, syllables);
    std::printf(
        "fontgen: %d of %d syllables without a final recompose exactly (%d of %d in all); "
        "differing pixels per syllable: mean %.2f, median %d, 95th percentile %d, worst %d\n",
        fig.open_exact, fig.open_total, fig.all_exact, SYLLABLE_COUNT, fig.mean, fig.median,
        fig.p95, fig.worst);
    if (fig.open_exact != fig.open_total || fig.mean > MAX_MEAN_DIFFERENCE) {
        return fail("the derived sets do not give Unifont's syllables back well enough");
    }

    const std::vector<uint8_t> hangul = hangul_file_bytes(font);
    if (hangul.size() != size_t{HANGUL_FONT_BYTES})
        return fail("hangul.fnt came out at the wrong size");
    const std::vector<uint8_t>* contents[] = {&hangul, &latin};
    for (int i = 0; i < 2; ++i) {
        const std::string& out = names[size_t(1 + i)];
        const int why = replace_with_bytes(out, contents[i]->data(), contents[i]->size());
        if (why != 0) return fail("cannot write " + shown_name(out) + ": " + replace_failure(why));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, generate);
}
