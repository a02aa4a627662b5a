// The examples as a user runs them, under the headless host: each input script drives one and
// captures its pictures, which must equal the reviewed golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/support/pen_fixture.h"
#include "support/golden.h"

namespace {

// A press, the pointer through `points` one frame apart, a release.
std::string stroke(const std::vector<std::pair<int, int>>& points) {
    std::string s = "+50 move " + std::to_string(points[0].first) + " " +
                    std::to_string(points[0].second) + "\n+50 press left\n";
    for (size_t i = 1; i < points.size(); ++i) {
        s += "+17 move " + std::to_string(points[i].first) + " " +
             std::to_string(points[i].second) + "\n";
    }
    return s + "+30 release left\n";
}

// Points on a circle, or on an arc of it from `from` to `to` (in turns).
std::vector<std::pair<int, int>> arc(int cx, int cy, int r, double from, double to, int steps) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * M_PI * (from + (to - from) * i / steps);
        points.emplace_back(cx + int(std::lround(r * std::cos(a))),
                            cy + int(std::lround(r * std::sin(a))));
    }
    return points;
}

// A click on swatch `i` of the paint example's tool bar.
std::string swatch(int i) {
    return "+50 move " + std::to_string(210 + 27 * i) + " 460\n+50 click left\n+150 move 320 200\n";
}

// A house under the sun on a meadow, in six colours.
std::string paint_script() {
    std::string s = "100 move 320 240\n" + swatch(5) + stroke(arc(520, 90, 40, 0, 1, 24));
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * M_PI * k / 8;
        s += stroke({{520 + int(52 * std::cos(a)), 90 + int(52 * std::sin(a))},
                     {520 + int(72 * std::cos(a)), 90 + int(72 * std::sin(a))}});
    }
    s += swatch(12) + stroke({{150, 380}, {150, 260}, {330, 260}, {330, 380}, {150, 380}});
    s += swatch(4) + stroke({{130, 270}, {240, 180}, {350, 270}});
    s += swatch(6) + stroke({{260, 380}, {260, 320}, {300, 320}, {300, 380}});
    s += swatch(10) + stroke({{180, 290}, {230, 290}, {230, 330}, {180, 330}, {180, 290}});
    std::vector<std::pair<int, int>> grass;
    for (int x = 10; x < 640; x += 12) grass.emplace_back(x, 410 + int(8 * std::sin(x / 20.0)));
    s += swatch(8) + stroke(grass);
    return s + "+300 move 420 300\n+200 capture paint.png\n+10 key Esc\n";
}

struct ExampleRun {
    const char* example;
    std::vector<std::string> args;
    std::string script;
    std::vector<const char*> captures;  // each compared with tests/golden/examples/<name>.png
    std::vector<std::string> env = {};  // settings added
    const char* name = nullptr;         // the test's, when not the example's
};

class ExampleTest : public ::testing::TestWithParam<ExampleRun> {
protected:
    ScratchDir dir_;
};

TEST_P(ExampleTest, LooksAsReviewed) {
    const ExampleRun& run = GetParam();
    // pcxview's picture, made at build time beside the examples.
    std::filesystem::copy_file(std::string(INK_BIN_DIR) + "/sample.pcx", "sample.pcx");
    std::string err;
    ASSERT_EQ(run_program(run.example, run.args, run.script, run.env, &err), 0) << err;
    for (const char* name : run.captures) {
        pc::Frame shot;
        ASSERT_TRUE(pc::read_png(std::string(name) + ".png", shot)) << name << ": " << err;
        EXPECT_TRUE(frame_matches_golden(shot, std::string("examples/") + name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleTest,
    ::testing::Values(
        ExampleRun{"text", {}, "300 capture text.png\n+10 key q\n", {"text"}},
        // Half way through the fade in, then cycling at full brightness.
        ExampleRun{"palette",
                   {},
                   "500 capture palette_fade.png\n+2000 capture palette.png\n+10 key q\n",
                   {"palette_fade", "palette"}},
        // Left, then down at a run, to behind a tree.
        ExampleRun{"sprites",
                   {},
                   "300 keydown Left\n+370 keyup Left\n+0 keydown Space\n+0 keydown Down\n"
                   "+80 keyup Down\n+0 keyup Space\n+100 capture sprites.png\n+10 key Esc\n",
                   {"sprites"}},
        ExampleRun{"pcxview", {"sample.pcx"}, "300 capture pcxview.png\n+10 key q\n", {"pcxview"}},
        ExampleRun{"paint", {}, paint_script(), {"paint"}},
        // The mosaic, the row dissolve and the fan, each part way.
        ExampleRun{"transitions",
                   {},
                   "2000 capture mosaic.png\n7000 capture dissolve.png\n22000 capture fan.png\n"
                   "+10 key q\n",
                   {"mosaic", "dissolve", "fan"}},
        // Two letters hit and one missed, then the end of the round, held until a key.
        ExampleRun{"keys",
                   {},
                   "400 keydown a\n+50 keyup a\n700 keydown k\n+50 keyup k\n"
                   "+1900 capture keys.png\n31000 capture keys_end.png\n+10 keydown q\n"
                   "+50 keyup q\n",
                   {"keys", "keys_end"}},
        // Clicks, typed keys and a grey arrow listed in order, the cross where the pointer went.
        ExampleRun{"events",
                   {},
                   "100 move 200 150\n+50 click left\n+200 type Hi!\n+50 key Up\n"
                   "+20 move 400 300\n+20 press right\n+50 release right\n+20 move 420 320\n"
                   "+100 capture events.png\n+10 key Esc\n",
                   {"events"}},
        // Three apples caught, then the screen saved by F12 as catch1.png.
        ExampleRun{"catch",
                   {},
                   "2000 keydown Left\n2480 keyup Left\n3250 keydown Right\n+550 keyup Right\n"
                   "4000 keydown Right\n+520 keyup Right\n4700 key F12\n+200 capture catch.png\n"
                   "+10 key Esc\n",
                   {"catch", "catch1"}},
        // Without input, until the host asks it to end: its first apple and every text. The
        // package test compares its last frame with this one.
        ExampleRun{"catch",
                   {},
                   "",
                   {"catch_idle"},
                   {"INK_IDLE_TIMEOUT_MS=1500", "INK_LAST_FRAME=catch_idle.png"},
                   "catch_idle"}),
    [](const ::testing::TestParamInfo<ExampleRun>& info) {
        return std::string(info.param.name ? info.param.name : info.param.example);
    });

TEST(PcxView, SaysWhyAFileCannotBeShown) {
    ScratchDir dir;
    std::string err;
    EXPECT_EQ(run_program("pcxview", {"missing.pcx"}, "", {}, &err), 1);
    EXPECT_EQ(err, "pcxview: cannot open missing.pcx: No such file or directory\n");
    // A header whose window ends left of where it starts, and the palette.
    std::string header(128, '\0');
    header[0] = 0x0A, header[2] = 1, header[3] = 8, header[65] = 1;
    header[4] = 10;
    ASSERT_TRUE(write_file("backwards.pcx", header + '\x0C' + std::string(768, '\0')));
    EXPECT_EQ(run_program("pcxview", {"backwards.pcx"}, "", {}, &err), 1);
    EXPECT_EQ(
        err,
        "pcxview: cannot load backwards.pcx: its window is -9 × 1 pixels; each side must be 1 "
        "to 16384\n");
    // The same header alone.
    ASSERT_TRUE(write_file("header.pcx", header));
    EXPECT_EQ(run_program("pcxview", {"header.pcx"}, "", {}, &err), 1);
    EXPECT_EQ(err,
              "pcxview: cannot load header.pcx: it ends before its 256-colour palette (128 "
              "bytes)\n");
    EXPECT_EQ(run_program("pcxview", {"a.pcx", "b.pcx"}, "", {}, &err), 2);
    EXPECT_EQ(err, "usage: pcxview [FILE.pcx]\n");
}

}  // namespace
