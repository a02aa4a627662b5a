#include "tools/fontgen/hangul_derive.h"

#include <algorithm>

#include "gfx/text/hangul.h"

// The method. Unifont draws its syllables consistently but on finer classes than the font's
// sets, with small touch-ups of its own, so the components are found with a robust AND over
// the syllables that share them:
// - each vowel's two templates (after any initial but ㄱ/ㅋ, without and with a final) are the
//   robust AND over those initials (and finals);
// - an initial's candidate for one vowel is its syllables (robust AND over the finals when a
//   final follows) minus that vowel's template; ㄱ and ㅋ, whose vowels differ, are separated
//   from the vowel as the largest connected blob left;
// - each set takes the candidate of one representative vowel; ㄱ/ㅋ without a final keep only
//   the pixels that all syllables of their set share;
// - the vowels after ㄱ/ㅋ are what is left of their syllables once the chosen ㄱ/ㅋ is removed;
// - a final's candidate for one vowel is the robust AND over the initials minus the vowel's
//   template, without the blobs of at most 3 pixels that touch the vowel (the touch-ups made
//   to the vowel before some finals); each final set takes one representative vowel.
namespace {

constexpr int LEAD_G = 0, LEAD_K = 15;  // ㄱ and ㅋ
constexpr int TOUCH_UP_PIXELS = 3;

// Representative vowels (Unicode vowel numbers): ㅏ ㅗ ㅜ ㅘ ㅝ for initial sets 0-4 without a
// final, ㅏ ㅗ ㅝ for sets 5-7 with one; ㅏ ㅓ ㅐ ㅗ for final sets 0-3.
constexpr int A = 0, AE = 1, EO = 4, O = 8, WA = 9, U = 13, WO = 14;
constexpr int INITIAL_SET_VOWEL[8] = {A, O, U, WA, WO, A, O, WO};
constexpr int FINAL_SET_VOWEL[4] = {A, EO, AE, O};

bool is_g_or_k(int lead) {
    return lead == LEAD_G || lead == LEAD_K;
}

struct Templates {
    Bitmap16 open[VOWELS];    // after initials other than ㄱ/ㅋ, no final
    Bitmap16 closed[VOWELS];  // the same with a final
};

Templates vowel_templates(const Syllables& s) {
    Templates t;
    for (int v = 0; v < VOWELS; ++v) {
        std::vector<Bitmap16> open, closed;
        for (int l = 0; l < LEADS; ++l) {
            if (is_g_or_k(l)) continue;
            open.push_back(s[syllable_number(l, v, 0)]);
            for (int f = 1; f < TAILS; ++f) closed.push_back(s[syllable_number(l, v, f)]);
        }
        t.open[v] = robust_and(open);
        t.closed[v] = robust_and(closed);
    }
    return t;
}

// The initial `lead` as drawn before vowel v, without (closed = false) or with a final.
Bitmap16 initial_candidate(const Syllables& s, const Templates& t, int lead, int v, bool closed) {
    Bitmap16 together;
    if (closed) {
        std::vector<Bitmap16> group;
        for (int f = 1; f < TAILS; ++f) group.push_back(s[syllable_number(lead, v, f)]);
        together = robust_and(group) - t.closed[v];
    } else {
        together = s[syllable_number(lead, v, 0)] - t.open[v];
    }
    return is_g_or_k(lead) ? largest_blob(together) : together;
}

// The pixels that every syllable of `lead` without a final shares among the vowels of open
// initial set `set`. Before ㅘ ㅙ ㅚ Unifont raises the vowel after ㄱ/ㅋ so that its stem meets
// the middle bar of ㅋ; clipping the consonant to this keeps the stem in the vowel.
Bitmap16 shared_by_open_set(const Syllables& s, int lead, int set) {
    Bitmap16 shared;
    shared.rows.fill(0xFFFF);
    for (int v = 0; v < VOWELS; ++v) {
        if (INITIAL_SET_OPEN[v + 1] == set) shared = shared & s[syllable_number(lead, v, 0)];
    }
    return shared;
}

// The final `tail` as drawn after vowel v.
Bitmap16 final_candidate(const Syllables& s, const Templates& t, int tail, int v) {
    std::vector<Bitmap16> group;
    for (int l = 0; l < LEADS; ++l) group.push_back(s[syllable_number(l, v, tail)]);
    const Bitmap16 rest = robust_and(group) - t.closed[v];
    return drop_small_touching(rest, t.closed[v], TOUCH_UP_PIXELS);
}

}  // namespace

HangulFont derive_hangul_font(const Syllables& s) {
    HangulFont font;
    const Templates t = vowel_templates(s);

    for (int set = 0; set < HANGUL_INITIAL_SETS; ++set) {
        for (int l = 0; l < LEADS; ++l) {
            Bitmap16 g = initial_candidate(s, t, l, INITIAL_SET_VOWEL[set], set >= 5);
            if (is_g_or_k(l) && set < 5) g = g & shared_by_open_set(s, l, set);
            font.initials[set][l + 1] = g;
        }
    }

    for (int v = 0; v < VOWELS; ++v) {
        const int m = v + 1;
        font.medials[1][m] = t.open[v];
        font.medials[3][m] = t.closed[v];
        std::vector<Bitmap16> open, closed;
        for (int l : {LEAD_G, LEAD_K}) {
            const Bitmap16& initial_open = font.initials[INITIAL_SET_OPEN[m]][l + 1];
            const Bitmap16& initial_closed = font.initials[INITIAL_SET_CLOSED[m]][l + 1];
            open.push_back(s[syllable_number(l, v, 0)] - initial_open);
            for (int f = 1; f < TAILS; ++f) {
                closed.push_back(s[syllable_number(l, v, f)] - initial_closed);
            }
        }
        font.medials[0][m] = robust_and(open);
        font.medials[2][m] = robust_and(closed);
    }

    for (int set = 0; set < HANGUL_FINAL_SETS; ++set) {
        for (int f = 1; f < TAILS; ++f) {
            font.finals[set][f] = final_candidate(s, t, f, FINAL_SET_VOWEL[set]);
        }
    }
    return font;
}

Bitmap16 compose(const HangulFont& font, int lead, int vowel, int tail) {
    const HangulParts p = hangul_parts(lead + 1, vowel + 1, tail);
    Bitmap16 out = font.initials[p.initial_set][p.initial];
    out = out | font.medials[p.medial_set][p.medial];
    if (p.final != 0) out = out | font.finals[p.final_set][p.final];
    return out;
}

FontFigures measure(const HangulFont& font, const Syllables& s) {
    FontFigures fig;
    std::vector<int> diffs;
    diffs.reserve(SYLLABLE_COUNT);
    for (int l = 0; l < LEADS; ++l) {
        for (int v = 0; v < VOWELS; ++v) {
            for (int t = 0; t < TAILS; ++t) {
                const int d = difference(compose(font, l, v, t), s[syllable_number(l, v, t)]);
                diffs.push_back(d);
                if (t == 0) {
                    ++fig.open_total;
                    fig.open_exact += d == 0;
                }
                fig.all_exact += d == 0;
            }
        }
    }
    long total = 0;
    for (int d : diffs) total += d;
    fig.mean = static_cast<double>(total) / static_cast<double>(diffs.size());
    std::sort(diffs.begin(), diffs.end());
    fig.median = diffs[diffs.size() / 2];
    fig.p95 = diffs[diffs.size() * 95 / 100];
    fig.worst = diffs.back();
    return fig;
}

std::vector<uint8_t> hangul_file_bytes(const HangulFont& font) {
    std::vector<uint8_t> out;
    auto put = [&out](const Bitmap16& g) {
        for (uint16_t r : g.rows) {
            out.push_back(static_cast<uint8_t>(r >> 8));
            out.push_back(static_cast<uint8_t>(r & 0xFF));
        }
    };
    for (const auto& set : font.initials)
        for (const Bitmap16& g : set) put(g);
    for (const auto& set : font.medials)
        for (const Bitmap16& g : set) put(g);
    for (const auto& set : font.finals)
        for (const Bitmap16& g : set) put(g);
    return out;
}
