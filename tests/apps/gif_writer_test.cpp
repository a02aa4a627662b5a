// The GIF writer on made-up frames, and inkexport's command line: every frame plays back
// exactly, runs merge, delays never drift, idle limit, hold, scale, loop, and the refusals.
#include "apps/inkexport/gif_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/gif_decode.h"
#include "apps/inkexport/options.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t SECOND = 1000000000;

using Dac = std::array<uint8_t, 768>;

struct Shot {
    std::vector<uint8_t> pixels;
    Dac dac;
    uint64_t t_ns;
};

// A palette with a distinct colour for every index, shifted by `seed`.
Dac palette(int seed) {
    Dac d;
    for (int i = 0; i < 256; ++i) {
        d[i * 3] = uint8_t((i + seed) & 0x3F);
        d[i * 3 + 1] = uint8_t(((i >> 2) + seed * 3) & 0x3F);
        d[i * 3 + 2] = uint8_t((i * 5 + seed) & 0x3F);
    }
    return d;
}

// A small drawing that grows: a dot of colour 1 + k % 200 at a wandering place per step, and
// steps that repeat the picture (`pause_every` > 0: every that many steps the next `pause_len`
// frames stay the same).
std::vector<Shot> strokes(int width, int height, int steps, int pause_every, int pause_len,
                          unsigned hz) {
    std::vector<Shot> shots;
    std::vector<uint8_t> picture(size_t(width) * height, 0);
    Dac dac = palette(0);
    uint64_t k = 0;
    auto at = [&](uint64_t n) { return n * SECOND / hz; };
    for (int s = 0; s < steps; ++s) {
        int x = (s * 7) % (width - 2), y = (s * 5 + s / 3) % (height - 2);
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                picture[size_t(y + dy) * width + x + dx] = uint8_t(1 + s % 200);
            }
        }
        // A step counter in the last two pixels keeps every step's picture its own.
        picture[picture.size() - 1] = uint8_t(1 + s % 251);
        picture[picture.size() - 2] = uint8_t(s / 251);
        shots.push_back({picture, dac, at(k++)});
        if (pause_every > 0 && s % pause_every == pause_every - 1) {
            for (int p = 0; p < pause_len; ++p) shots.push_back({picture, dac, at(k++)});
        }
    }
    return shots;
}

struct Written {
    bool ok = false;
    std::string error;
    int frames_written = 0;
    std::array<uint8_t, 256> palette_of{};  // GIF index -> palette index
};

// The bounding box of the pixels where two shots differ, as a frame grabber passes it on.
FrameRect difference(const Shot& a, const Shot& b, int width, int height) {
    FrameRect r;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (a.pixels[i] != b.pixels[i]) r = rect_union(r, FrameRect{x, y, 1, 1});
        }
    }
    return r;
}

Written write_gif(const std::string& path, const std::vector<Shot>& shots, uint64_t end_ns,
                  int width, int height, const GifSettings& settings, bool hints = false) {
    Written result;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return result;
    GifWriter w(f, settings);
    bool ok = w.begin(width, height);
    for (size_t i = 0; ok && i < shots.size(); ++i) {
        FrameRect changed;
        if (hints && i > 0) changed = difference(shots[i - 1], shots[i], width, height);
        ok = w.add_frame(shots[i].pixels.data(), shots[i].dac.data(), shots[i].t_ns,
                         hints && i > 0 ? &changed : nullptr);
    }
    ok = ok && w.end(end_ns);
    std::fclose(f);
    result.ok = ok;
    result.error = w.error;
    result.frames_written = w.frames_written;
    std::copy(std::begin(w.palette_of), std::end(w.palette_of), result.palette_of.begin());
    return result;
}

// A run of identical shots, as the GIF should hold it.
struct Run {
    const Shot* shot;
    uint64_t length_ns;
};

std::vector<Run> runs_of(const std::vector<Shot>& shots, uint64_t end_ns,
                         const GifSettings& settings) {
    std::vector<Run> runs;
    for (size_t i = 0; i < shots.size(); ++i) {
        if (!runs.empty() && runs.back().shot->pixels == shots[i].pixels &&
            runs.back().shot->dac == shots[i].dac) {
            continue;
        }
        runs.push_back({&shots[i], 0});
    }
    for (size_t r = 0; r < runs.size(); ++r) {
        uint64_t end = r + 1 < runs.size() ? runs[r + 1].shot->t_ns : end_ns;
        uint64_t length = end - runs[r].shot->t_ns;
        if (settings.timeline.idle_limit_ns > 0 && length > settings.timeline.idle_limit_ns) {
            length = settings.timeline.idle_limit_ns;
        }
        if (r + 1 == runs.size()) length += settings.timeline.hold_ns;
        runs[r].length_ns = length;
    }
    return runs;
}

// Nearest-neighbour enlargement of a shot's colours, as the GIF must show it.
std::vector<uint8_t> expected_rgb(const Shot& shot, int width, int height, int scale) {
    std::vector<uint8_t> rgb(size_t(width) * scale * height * scale * 3);
    for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            uint8_t v = shot.pixels[size_t(y / scale) * width + x / scale];
            size_t at = (size_t(y) * width * scale + x) * 3;
            for (int c = 0; c < 3; ++c) rgb[at + c] = pc::dac_to_8bit(shot.dac[v * 3 + c]);
        }
    }
    return rgb;
}

// A decoded picture's GIF indices as palette indices.
std::vector<uint8_t> to_palette(const std::vector<uint8_t>& indices,
                                const std::array<uint8_t, 256>& palette_of) {
    std::vector<uint8_t> out(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) out[i] = palette_of[indices[i]];
    return out;
}

// The shot's palette indices enlarged as the GIF shows them.
std::vector<uint8_t> expected_indices(const Shot& shot, int width, int height, int scale) {
    std::vector<uint8_t> out(size_t(width) * scale * height * scale);
    for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            out[size_t(y) * width * scale + x] = shot.pixels[size_t(y / scale) * width + x / scale];
        }
    }
    return out;
}

// Checks that `path` plays back `shots` exactly: one GIF frame per run, the picture after each
// frame equal to the run's shot in colours and in palette indices, the changed rectangle as
// small as it can be, and the delays adding up to the rounded time line after every frame.
void expect_plays_back(const std::string& path, const Written& written,
                       const std::vector<Shot>& shots, uint64_t end_ns, int width, int height,
                       const GifSettings& settings) {
    std::vector<Run> runs = runs_of(shots, end_ns, settings);
    const int s = settings.timeline.scale;
    uint64_t timeline = 0, delays = 0;
    const Shot* before = nullptr;
    GifSummary summary =
        decode_gif(path, [&](size_t n, const GifImageInfo& info, const GifPicture& picture) {
            ASSERT_LT(n, runs.size());
            const Shot& shot = *runs[n].shot;
            ASSERT_EQ(picture.rgb, expected_rgb(shot, width, height, s)) << "frame " << n;
            EXPECT_EQ(to_palette(picture.indices, written.palette_of),
                      expected_indices(shot, width, height, s))
                << "frame " << n;
            EXPECT_EQ(info.disposal, DISPOSE_DO_NOT);
            // The stored rectangle: the whole picture first and after a palette change, else
            // exactly the bounding box of the changed pixels.
            int x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
            if (before && before->dac == shot.dac) {
                x0 = width, y0 = height, x1 = -1, y1 = -1;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        size_t i = size_t(y) * width + x;
                        if (before->pixels[i] == shot.pixels[i]) continue;
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                        y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
                }
            }
            EXPECT_EQ(info.left, x0 * s) << "frame " << n;
            EXPECT_EQ(info.top, y0 * s) << "frame " << n;
            EXPECT_EQ(info.width, (x1 - x0 + 1) * s) << "frame " << n;
            EXPECT_EQ(info.height, (y1 - y0 + 1) * s) << "frame " << n;
            timeline += runs[n].length_ns;
            delays += uint64_t(info.delay_cs);
            EXPECT_EQ(delays, (timeline + 5000000) / 10000000) << "after frame " << n;
            before = &shot;
        });
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.images.size(), runs.size());
    EXPECT_EQ(summary.width, width * s);
    EXPECT_EQ(summary.height, height * s);
    EXPECT_EQ(summary.loops, settings.loop);
    if (settings.loop) {
        EXPECT_EQ(summary.loop_count, 0);
    }
    // The GIF indices are the palette's in some order; the global colour table holds the first
    // of them, a power of two, with the first palette's colours widened exactly.
    std::array<bool, 256> seen{};
    for (uint8_t p : written.palette_of) seen[p] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
    const size_t colours = summary.global_rgb.size() / 3;
    ASSERT_GE(colours, 4u);
    ASSERT_LE(colours, 256u);
    EXPECT_EQ(colours & (colours - 1), 0u);
    for (size_t g = 0; g < colours; ++g) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(summary.global_rgb[g * 3 + c],
                      pc::dac_to_8bit(shots[0].dac[written.palette_of[g] * 3 + c]))
                << "entry " << g;
        }
    }
}

struct PlaybackCase {
    const char* name;
    int width, height;
    std::vector<Shot> shots;
    uint64_t end_after_ns;  // the last shot lasts this long before the hold
    GifSettings settings;
};

GifSettings with(int scale, bool loop, double idle_s, double hold_s) {
    GifSettings s;
    s.timeline.scale = scale;
    s.loop = loop;
    s.timeline.idle_limit_ns = uint64_t(idle_s * SECOND);
    s.timeline.hold_ns = uint64_t(hold_s * SECOND);
    return s;
}

// Every index changes at once in the second shot, so no index is free for transparency.
std::vector<Shot> all_colours() {
    Dac dac = palette(1);
    std::vector<uint8_t> a(256), b(256);
    for (int i = 0; i < 256; ++i) {
        a[i] = uint8_t(i);
        b[i] = uint8_t(i + 1);
    }
    std::vector<uint8_t> c = b;
    c[17] = 3;
    return {{a, dac, 0}, {b, dac, SECOND / 60}, {c, dac, 2 * SECOND / 60}};
}

// The palette changes under an unchanged picture, and then the picture changes.
std::vector<Shot> palette_change() {
    std::vector<Shot> shots = strokes(20, 10, 4, 0, 0, 60);
    Shot next = shots.back();
    next.dac = palette(9);
    next.t_ns += SECOND / 60;
    shots.push_back(next);
    next.pixels[33] = 99;
    next.t_ns += SECOND / 60;
    shots.push_back(next);
    return shots;
}

// Dots put along rows, a few to a row, far apart: frames merged into one change a row in
// several places.
std::vector<Shot> along_rows(int width, int height, int steps) {
    std::vector<Shot> shots;
    std::vector<uint8_t> picture(size_t(width) * height, 0);
    for (int s = 0; s < steps; ++s) {
        const int x = (s % 4) * (width / 4) + (s / 4) % (width / 4), y = (s / 4) % height;
        picture[size_t(y) * width + x] = uint8_t(1 + s % 200);
        shots.push_back({picture, palette(0), uint64_t(s) * SECOND / 60});
    }
    return shots;
}

std::vector<PlaybackCase> playback_cases() {
    return {
        {"strokes_60hz", 40, 30, strokes(40, 30, 50, 0, 0, 60), SECOND / 60, with(1, true, 0, 3)},
        {"pauses_merge", 40, 30, strokes(40, 30, 30, 7, 45, 60), SECOND / 60, with(1, true, 0, 3)},
        {"idle_limit", 40, 30, strokes(40, 30, 30, 7, 45, 60), SECOND / 60, with(1, true, 0.25, 3)},
        {"idle_limit_on_last", 40, 30, strokes(40, 30, 10, 10, 120, 60), SECOND / 60,
         with(1, true, 0.5, 1.5)},
        {"no_hold_once", 40, 30, strokes(40, 30, 20, 5, 10, 60), SECOND / 60, with(1, false, 0, 0)},
        {"scaled", 24, 16, strokes(24, 16, 20, 6, 8, 60), SECOND / 60, with(3, true, 0, 3)},
        {"rate_70hz", 40, 30, strokes(40, 30, 140, 0, 0, 70), SECOND / 70, with(1, true, 0, 0)},
        {"rate_24hz", 40, 30, strokes(40, 30, 50, 9, 3, 24), SECOND / 24, with(1, true, 0, 0.01)},
        {"all_colours", 16, 16, all_colours(), SECOND / 60, with(1, true, 0, 3)},
        {"palette_change", 20, 10, palette_change(), SECOND / 60, with(2, true, 0, 3)},
        {"along_rows", 40, 30, along_rows(40, 30, 60), SECOND / 60, with(1, true, 0, 3)},
    };
}

void PrintTo(const PlaybackCase& c, std::ostream* os) {
    *os << c.name;
}

class GifPlayback : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(GifPlayback, EveryFrameComesBackExactlyWithItsTime) {
    const PlaybackCase& c = GetParam();
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const int width = c.width, height = c.height;
    uint64_t end = c.shots.back().t_ns + c.end_after_ns;
    Written w = write_gif("out.gif", c.shots, end, width, height, c.settings);
    ASSERT_TRUE(w.ok) << w.error;
    expect_plays_back("out.gif", w, c.shots, end, width, height, c.settings);
}

// Told where each frame changed, the writer compares and copies only there, and writes the
// same bytes, merged frames included.
TEST_P(GifPlayback, ChangeHintsGiveTheSameFile) {
    const PlaybackCase& c = GetParam();
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    uint64_t end = c.shots.back().t_ns + c.end_after_ns;
    for (int min_delay : {0, 4}) {
        GifSettings settings = c.settings;
        settings.min_delay_cs = min_delay;
        ASSERT_TRUE(write_gif("plain.gif", c.shots, end, c.width, c.height, settings).ok);
        ASSERT_TRUE(write_gif("hinted.gif", c.shots, end, c.width, c.height, settings, true).ok);
        EXPECT_EQ(read_file("hinted.gif"), read_file("plain.gif")) << "min delay " << min_delay;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GifPlayback, ::testing::ValuesIn(playback_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifWriter, FrameUsingEveryIndexHasNoTransparentIndex) {
    ScratchDir dir;
    std::vector<Shot> shots = all_colours();
    Written w = write_gif("out.gif", shots, SECOND, 16, 16, with(1, true, 0, 0));
    ASSERT_TRUE(w.ok);
    GifSummary s = decode_gif("out.gif");
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.images.size(), 3u);
    EXPECT_EQ(s.images[1].transparent, NO_TRANSPARENT_COLOR);
    // The next frame changes one pixel to colour 3; the lowest GIF index it leaves free is
    // the first, unless that is colour 3's own.
    EXPECT_EQ(s.images[2].transparent, w.palette_of[0] == 3 ? 1 : 0);
}

// Dots in colours the first frame does not have.
std::vector<Shot> dots(const std::vector<uint8_t>& colours, int steps) {
    std::vector<Shot> shots;
    std::vector<uint8_t> picture(40 * 30, 0);
    Dac dac = palette(2);
    shots.push_back({picture, dac, 0});
    for (int s = 0; s < steps; ++s) {
        picture[size_t((s * 7) % 30) * 40 + (s * 13) % 40] = colours[size_t(s) % colours.size()];
        shots.push_back({picture, dac, uint64_t(s + 1) * SECOND / 60});
    }
    return shots;
}

TEST(GifWriter, NamedColoursComeFirstAndKeepCodesSmall) {
    ScratchDir dir;
    const std::vector<uint8_t> ink = {200, 201, 202, 203, 204, 205, 206};
    std::vector<Shot> shots = dots(ink, 300);
    const uint64_t end = shots.back().t_ns + SECOND / 60;
    GifSettings named = with(1, true, 0, 1);
    named.colour_order = ink;
    GifSettings plain = with(1, true, 0, 1);

    Written wn = write_gif("named.gif", shots, end, 40, 30, named);
    Written wp = write_gif("plain.gif", shots, end, 40, 30, plain);
    ASSERT_TRUE(wn.ok && wp.ok);
    expect_plays_back("named.gif", wn, shots, end, 40, 30, named);
    expect_plays_back("plain.gif", wp, shots, end, 40, 30, plain);
    for (size_t i = 0; i < ink.size(); ++i) EXPECT_EQ(wn.palette_of[i], ink[i]);
    EXPECT_EQ(wn.palette_of[ink.size()], 0);  // then the first frame's black
    EXPECT_EQ(wp.palette_of[0], 0);

    // Named, every dot fits the small global table; unnamed, the dots bring local tables.
    GifSummary sn = decode_gif("named.gif"), sp = decode_gif("plain.gif");
    ASSERT_TRUE(sn.ok && sp.ok);
    EXPECT_EQ(sn.global_rgb.size(), 16u * 3);
    auto locals = [](const GifSummary& s) {
        return std::count_if(s.images.begin(), s.images.end(),
                             [](const GifImageInfo& i) { return i.local_map; });
    };
    EXPECT_EQ(locals(sn), 0);
    EXPECT_GT(locals(sp), 0);
    EXPECT_LT(fs::file_size("named.gif"), fs::file_size("plain.gif"));
}

TEST(GifWriter, DelaysAlternateWithoutDrift) {
    ScratchDir dir;
    // 600 different frames at 60 Hz: each delay is 1 or 2 hundredths and the whole lasts 10 s.
    std::vector<Shot> shots = strokes(40, 30, 600, 0, 0, 60);
    ASSERT_TRUE(write_gif("out.gif", shots, 10 * SECOND, 40, 30, with(1, true, 0, 0)).ok);
    GifSummary s = decode_gif("out.gif");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.images.size(), 600u);
    int total = 0;
    for (size_t i = 0; i < s.images.size(); ++i) {
        EXPECT_TRUE(s.images[i].delay_cs == 1 || s.images[i].delay_cs == 2) << i;
        total += s.images[i].delay_cs;
        EXPECT_EQ(total, int(((i + 1) * 100 + 30) / 60)) << "after frame " << i;
    }
    EXPECT_EQ(total, 1000);
}

TEST(GifWriter, MinimumDelayMergesShortFramesWithoutDrift) {
    ScratchDir dir;
    // The same 600 frames with a minimum of 2 hundredths: the 1-hundredth frames are merged
    // into the next picture, the whole still lasts 10 s and ends on the last picture.
    std::vector<Shot> shots = strokes(40, 30, 600, 0, 0, 60);
    GifSettings settings = with(1, true, 0, 0);
    settings.min_delay_cs = 2;
    Written w = write_gif("out.gif", shots, 10 * SECOND, 40, 30, settings);
    ASSERT_TRUE(w.ok) << w.error;
    std::vector<uint8_t> last;
    GifSummary s = decode_gif("out.gif", [&](size_t, const GifImageInfo&, const GifPicture& p) {
        last = to_palette(p.indices, w.palette_of);
    });
    ASSERT_TRUE(s.ok);
    EXPECT_LT(s.images.size(), 600u);
    int total = 0;
    for (const GifImageInfo& i : s.images) {
        EXPECT_GE(i.delay_cs, 2);
        total += i.delay_cs;
    }
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(last, shots.back().pixels);
}

TEST(GifWriter, DelayTooLongForOneFrameContinues) {
    ScratchDir dir;
    std::vector<Shot> shots = strokes(20, 10, 3, 0, 0, 60);
    // The second shot stays 1500 s; a GIF frame holds at most 655.35 s.
    shots[2].t_ns = shots[1].t_ns + 1500 * SECOND;
    uint64_t end = shots[2].t_ns + SECOND / 60;
    Written w = write_gif("out.gif", shots, end, 20, 10, with(1, true, 0, 0));
    ASSERT_TRUE(w.ok) << w.error;
    std::vector<int> delays;
    std::vector<std::vector<uint8_t>> pictures;
    GifSummary s =
        decode_gif("out.gif", [&](size_t, const GifImageInfo& info, const GifPicture& p) {
            delays.push_back(info.delay_cs);
            pictures.push_back(to_palette(p.indices, w.palette_of));
        });
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(delays.size(), 5u);  // first, 65535 + 65535 + 18930, last
    EXPECT_EQ(delays[1], 65535);
    EXPECT_EQ(delays[2], 65535);
    EXPECT_EQ(delays[1] + delays[2] + delays[3], 150000);
    EXPECT_EQ(s.images[2].width, 1);
    EXPECT_EQ(pictures[2], shots[1].pixels);
    EXPECT_EQ(pictures[3], shots[1].pixels);
    EXPECT_EQ(pictures[4], shots[2].pixels);
    EXPECT_EQ(w.frames_written, 5);
}

TEST(GifWriter, TimeGoingBackCountsAsNoTime) {
    ScratchDir dir;
    std::vector<Shot> shots = strokes(20, 10, 3, 0, 0, 60);
    shots[2].t_ns = shots[1].t_ns - 1;
    ASSERT_TRUE(
        write_gif("out.gif", shots, shots[1].t_ns + SECOND, 20, 10, with(1, true, 0, 0)).ok);
    GifSummary s = decode_gif("out.gif");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.images.size(), 3u);
    EXPECT_EQ(s.images[1].delay_cs, 0);
    EXPECT_EQ(s.images[0].delay_cs + s.images[2].delay_cs, 102);
}

struct RefusedSetup {
    const char* name;
    int width, height, scale;
};

TEST(GifWriter, RefusesSizesAGifCannotHold) {
    const RefusedSetup cases[] = {
        {"scale_0", 640, 480, 0},         {"scale_17", 640, 480, 17},
        {"no_width", 0, 480, 1},          {"no_height", 640, -1, 1},
        {"too_wide", 65536, 1, 1},        {"too_wide_scaled", 4097, 1, 16},
        {"too_tall_scaled", 1, 32768, 2},
    };
    for (const RefusedSetup& c : cases) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        GifSettings s;
        s.timeline.scale = c.scale;
        GifWriter w(f, s);
        EXPECT_FALSE(w.begin(c.width, c.height)) << c.name;
        EXPECT_FALSE(w.error.empty()) << c.name;
        std::fclose(f);
    }
}

TEST(GifWriter, EndWithoutFramesFails) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    GifWriter w(f, GifSettings{});
    ASSERT_TRUE(w.begin(8, 8));
    EXPECT_FALSE(w.end(SECOND));
    EXPECT_FALSE(w.error.empty());
    std::fclose(f);
}

TEST(GifWriter, WriteFailureIsReported) {
    std::FILE* f = std::fopen("/dev/full", "wb");
    if (!f) GTEST_SKIP() << "no /dev/full";
    std::vector<Shot> shots = strokes(40, 30, 20, 0, 0, 60);
    GifWriter w(f, GifSettings{});
    ASSERT_TRUE(w.begin(40, 30));
    bool ok = true;
    for (const Shot& s : shots)
        ok = ok && w.add_frame(s.pixels.data(), s.dac.data(), s.t_ns, nullptr);
    ok = ok && w.end(SECOND);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(w.error.empty());
    std::fclose(f);
}

TEST(GifDelay, RoundedEndMinusRoundedStart) {
    struct Case {
        uint64_t start_ns, length_ns, cs;
    };
    const Case cases[] = {
        {0, SECOND / 60, 2},
        {SECOND / 60, SECOND / 60, 1},
        {2 * SECOND / 60, SECOND / 60, 2},
        {0, 4999999, 0},
        {0, 5000000, 1},
        {4999999, 1, 1},
        {0, 3 * SECOND, 300},
        {12345678, 655350000000ull, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gif_delay_cs(c.start_ns, c.length_ns), c.cs) << c.start_ns << "+" << c.length_ns;
    }
}

// --- The command line ---------------------------------------------------------------------

struct GoodArgs {
    std::vector<const char*> args;
    ExportOptions want;
};

ExportOptions opts(int speed, int scale, bool loop, uint64_t idle_ns, uint64_t hold_ns,
                   const char* png = "", int min_delay_cs = 2) {
    ExportOptions o;
    o.input = "in.pen";
    o.output = "out.gif";
    o.speed = speed;
    o.timeline.scale = scale;
    o.loop = loop;
    o.timeline.idle_limit_ns = idle_ns;
    o.timeline.hold_ns = hold_ns;
    o.png = png;
    o.min_delay_cs = min_delay_cs;
    return o;
}

OptionsResult parse(std::vector<const char*> args, ExportOptions& o, std::string& error) {
    args.insert(args.begin(), "inkexport");
    return parse_options(int(args.size()), args.data(), o, error);
}

TEST(ExportOptions, ReadsEveryOption) {
    const uint64_t S = SECOND;
    const GoodArgs cases[] = {
        {{"in.pen", "out.gif"}, opts(1, 1, true, 0, 3 * S)},
        {{"--speed", "3", "in.pen", "out.gif"}, opts(3, 1, true, 0, 3 * S)},
        {{"in.pen", "--speed=2", "out.gif"}, opts(2, 1, true, 0, 3 * S)},
        {{"in.pen", "out.gif", "--idle-limit", "0.5"}, opts(1, 1, true, S / 2, 3 * S)},
        {{"--hold", "0", "in.pen", "out.gif"}, opts(1, 1, true, 0, 0)},
        {{"--hold=1.25", "--once", "in.pen", "out.gif"}, opts(1, 1, false, 0, S * 5 / 4)},
        {{"--once", "--loop", "in.pen", "out.gif"}, opts(1, 1, true, 0, 3 * S)},
        {{"--scale", "16", "--png", "end.png", "in.pen", "out.gif"},
         opts(1, 16, true, 0, 3 * S, "end.png")},
        {{"--idle-limit=3600", "--hold=3600", "in.pen", "out.gif"},
         opts(1, 1, true, 3600 * S, 3600 * S)},
        {{"--", "in.pen", "out.gif"}, opts(1, 1, true, 0, 3 * S)},
        {{"--min-delay", "0.02", "in.pen", "out.gif"}, opts(1, 1, true, 0, 3 * S, "", 2)},
        {{"--min-delay=0", "in.pen", "out.gif"}, opts(1, 1, true, 0, 3 * S, "", 0)},
    };
    for (const GoodArgs& c : cases) {
        ExportOptions o;
        std::string error;
        ASSERT_EQ(parse(c.args, o, error), OptionsResult::run) << c.args[0] << ": " << error;
        EXPECT_EQ(o.input, c.want.input);
        EXPECT_EQ(o.output, c.want.output);
        EXPECT_EQ(o.png, c.want.png);
        EXPECT_EQ(o.min_delay_cs, c.want.min_delay_cs);
        EXPECT_EQ(o.speed, c.want.speed);
        EXPECT_EQ(o.timeline.scale, c.want.timeline.scale);
        EXPECT_EQ(o.loop, c.want.loop);
        EXPECT_EQ(o.timeline.idle_limit_ns, c.want.timeline.idle_limit_ns);
        EXPECT_EQ(o.timeline.hold_ns, c.want.timeline.hold_ns);
    }
    ExportOptions o;
    std::string error;
    std::vector<const char*> dashed = {"--", "-in.pen", "--out.gif"};
    ASSERT_EQ(parse(dashed, o, error), OptionsResult::run);
    EXPECT_EQ(o.input, "-in.pen");
    EXPECT_EQ(o.output, "--out.gif");
    EXPECT_EQ(parse({"--help"}, o, error), OptionsResult::help);
    EXPECT_EQ(parse({"in.pen", "--version"}, o, error), OptionsResult::version);
}

TEST(ExportOptions, RefusesBadArguments) {
    struct Bad {
        std::vector<const char*> args;
        const char* says;  // part of the message
    };
    const Bad cases[] = {
        {{}, "expected"},
        {{"in.pen"}, "expected"},
        {{"a.pen", "b.gif", "c.gif"}, "too many"},
        {{"--speed", "0", "in.pen", "out.gif"}, "--speed"},
        {{"--speed", "4", "in.pen", "out.gif"}, "--speed"},
        {{"--speed=x", "in.pen", "out.gif"}, "--speed"},
        {{"--speed", "-1", "in.pen", "out.gif"}, "--speed"},
        {{"in.pen", "out.gif", "--speed"}, "needs a value"},
        {{"--scale", "0", "in.pen", "out.gif"}, "--scale"},
        {{"--scale", "17", "in.pen", "out.gif"}, "--scale"},
        {{"--scale", "2.0", "in.pen", "out.gif"}, "--scale"},
        {{"--idle-limit", "0", "in.pen", "out.gif"}, "--idle-limit"},
        {{"--min-delay", "2", "in.pen", "out.gif"}, "--min-delay"},
        {{"--min-delay", "-0.02", "in.pen", "out.gif"}, "--min-delay"},
        {{"--idle-limit", "-1", "in.pen", "out.gif"}, "--idle-limit"},
        {{"--idle-limit", "3600.5", "in.pen", "out.gif"}, "--idle-limit"},
        {{"--hold", "1e3", "in.pen", "out.gif"}, "--hold"},
        {{"--hold", "nan", "in.pen", "out.gif"}, "--hold"},
        {{"--hold", "", "in.pen", "out.gif"}, "--hold"},
        {{"--hold", ".", "in.pen", "out.gif"}, "--hold"},
        {{"--png=", "in.pen", "out.gif"}, "--png"},
        {{"--loop=1", "in.pen", "out.gif"}, "takes no value"},
        {{"--fast", "in.pen", "out.gif"}, "unknown option --fast"},
        {{"-s", "in.pen", "out.gif"}, "unknown option -s"},
        {{"", "out.gif"}, "empty"},
    };
    for (const Bad& c : cases) {
        ExportOptions o;
        std::string error;
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(parse(c.args, o, error), OptionsResult::error) << shown;
        EXPECT_NE(error.find(c.says), std::string::npos) << shown << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(ExportOptions, SecondsToTheNanosecond) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t ns;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"3", true, 3 * SECOND},
        {"0.5", true, SECOND / 2},
        {".25", true, SECOND / 4},
        {"2.", true, 2 * SECOND},
        {"0.000000001", true, 1},
        {"0.0000000015", true, 2},
        {"0.0000000014", true, 1},
        {"10", true, 10 * SECOND},
        {"10.000000001", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"1.2.3", false, 0},
        {"+1", false, 0},
        {"1s", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t ns = 12345;
        EXPECT_EQ(parse_seconds(c.text, 10, ns), c.ok) << c.text;
        EXPECT_EQ(ns, c.ok ? c.ns : 12345u) << c.text;
    }
}

}  // namespace
