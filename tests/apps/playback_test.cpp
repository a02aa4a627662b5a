// Replaying recordings: samples per frame, speed keys, stopping, the status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "apps/pen/pen.h"
#include "apps/support/pen_fixture.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/raster/panels.h"
#include "platform/inspect.h"

namespace {

class PlaybackTest : public PenTest {};

// Ten pen-down samples on row 10, one pixel apart.
std::vector<PenRecord> ten_stamps() {
    std::vector<PenRecord> s;
    for (int i = 0; i < 10; ++i) s.push_back({10 + i, 10, PEN_FLAG_DOWN});
    return s;
}

int stamps_in(const pc::Frame& f) {
    int n = 0;
    for (int i = 0; i < 10; ++i) n += f.pixels[size_t(10 * 640 + 10 + i)] == 15;
    return n;
}

// Captures the picture in the middle of each of the next `frames` frames.
std::string captures(int frames) {
    std::string s;
    for (int k = 0; k < frames; ++k) {
        s += std::to_string(k * 1000 / 60 + 8) + " capture f" + std::to_string(k) + ".png\n";
    }
    return s;
}

TEST_F(PlaybackTest, SpeedThreeTakesThreeSamplesPerFrameAndStopsAtN) {
    write_recording("ten.pen", ten_stamps());
    present();  // start on a retrace
    script("0 key ]\n0 key ]\n0 key ]\n0 key ]\n" + captures(5));
    // The first frame takes one key: speed 2, then the second: speed 3.
    int before = presents();
    EXPECT_EQ(play_pen_file("ten.pen"), 0);
    std::vector<int> seen;
    for (int k = 0; k < 5 && presents() - before > k; ++k)
        seen.push_back(stamps_in(capture("f" + std::to_string(k) + ".png")));
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 8, 10}));
    EXPECT_EQ(presents() - before, 4);
}

TEST_F(PlaybackTest, SpeedLimitsAndPause) {
    write_recording("ten.pen", ten_stamps());
    present();
    // [ twice: 0 and stays 0 (paused: frames go on, no samples), then ] back to 1; ] ] ] ] to 3.
    script("0 key [\n0 key [\n" + captures(4) + "100 key ]\n");
    play_pen_file("ten.pen");
    EXPECT_EQ(stamps_in(capture("f0.png")), 0);
    EXPECT_EQ(stamps_in(capture("f3.png")), 0);
    EXPECT_EQ(stamps_in(pc::scan_out()), 10);
}

TEST_F(PlaybackTest, StatusLineShowsSpeedAndCount) {
    write_recording("ten.pen", ten_stamps());
    present();
    script("0 key ]\n" + captures(1));
    play_pen_file("ten.pen");
    pc::Frame f = capture("f0.png");
    // Draw the expected status line ourselves and compare the bottom 20 rows.
    clear_back(0);
    text_panel(0, 460, 639, 479, 15, 7, 8, "SPEED :*2 ALL FRAME:10");
    EXPECT_EQ(std::memcmp(f.pixels.data() + 460 * 640, screen.back + 460 * 640, 20 * 640), 0);
}

TEST_F(PlaybackTest, QuitKeyStillDrawsItsFrame) {
    write_recording("ten.pen", ten_stamps());
    present();
    int before = presents();
    script("0 key q\n");
    play_pen_file("ten.pen");
    EXPECT_EQ(presents() - before, 1);
    EXPECT_EQ(stamps_in(pc::scan_out()), 1);
}

TEST_F(PlaybackTest, EmptyRecordingPresentsNothing) {
    write_recording("none.pen", {});
    clear_back(9);
    present();
    int before = presents();
    EXPECT_EQ(play_pen_file("none.pen"), 0);
    EXPECT_EQ(presents(), before);
    EXPECT_EQ(pc::scan_out().pixels[0], 9);  // the screen keeps what it showed
}

TEST_F(PlaybackTest, MissingFilePlaysNothing) {
    int before = presents();
    EXPECT_EQ(play_pen_file("missing.pen"), -1);
    EXPECT_EQ(presents(), before);
}

TEST_F(PlaybackTest, PenUpSamplesTakeTheirFrameWithoutDrawing) {
    std::vector<PenRecord> s = {{0, 0, PEN_FLAG_DOWN}, {50, 50, PEN_FLAG_UP}, {60, 60, 7}};
    write_recording("mix.pen", s);
    int before = presents();
    play_pen_file("mix.pen");
    EXPECT_EQ(presents() - before, 3);
    pc::Frame f = pc::scan_out();
    EXPECT_EQ(f.pixels[0], 15);  // a clear is replayed as a stamp in the corner
    EXPECT_EQ(f.pixels[50 * 640 + 50], 0);
    EXPECT_EQ(f.pixels[60 * 640 + 60], 0);  // only flag 1 draws
}

TEST_F(PlaybackTest, ReplayKeepsTimeAtSpeedOne) {
    std::vector<PenRecord> s(600, PenRecord{5, 5, PEN_FLAG_UP});
    write_recording("ten.pen", s);
    present();
    uint64_t t0 = pc::now_ns();
    play_pen_file("ten.pen");
    EXPECT_EQ(pc::now_ns() - t0, 10000000000ull);  // 600 samples at 60 frames a second
}

}  // namespace
