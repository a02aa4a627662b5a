// Starting a replay part way: the picture after k samples made at once, and the replay going on
// from there exactly as a replay from the beginning does.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "apps/pen/pen.h"
#include "apps/pen/strokes.h"
#include "apps/support/pen_fixture.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/raster/sprites.h"
#include "platform/input.h"
#include "platform/inspect.h"

namespace {

// A 3 × 3 pen with a transparent corner and three colours, so that the order of overlapping
// stamps and the clipping at the edges show in the picture.
uint8_t three_pen[9] = {0, 40, 41, 42, 43, 44, 45, 46, 47};

// One presented frame: the picture as scanned out and where the replay said it stood.
struct Shown {
    std::vector<uint8_t> pixels;
    PlaybackProgress progress;
};

// Watches a replay: keeps every frame and presses keys[i] right after frame i is shown, so
// that frame i + 1 reads it ('.' presses nothing).
struct Watch {
    std::string keys;
    std::vector<Shown> frames;
};

void press(char c) {
    pc::Key key;
    ASSERT_TRUE(pc::key_by_name(std::string(1, c), key));
    pc::key_event(key, true);
    pc::key_event(key, false);
}

void on_retrace(void* user, uint64_t) {
    Watch& w = *static_cast<Watch*>(user);
    pc::Frame f = pc::scan_out();
    w.frames.push_back({f.pixels, playback_progress});
    const size_t i = w.frames.size() - 1;
    if (i < w.keys.size() && w.keys[i] != '.') press(w.keys[i]);
}

// The samples: strokes, pen-up travel, a clear, stamps under the status line and over the
// edges, overlapping stamps and a flag that draws nothing.
std::vector<PenRecord> fixture() {
    return {
        {100, 100, PEN_FLAG_DOWN}, {101, 100, PEN_FLAG_DOWN},
        {102, 101, PEN_FLAG_DOWN}, {150, 120, PEN_FLAG_UP},
        {160, 130, PEN_FLAG_UP},   {-1, -1, PEN_FLAG_DOWN},
        {638, 478, PEN_FLAG_DOWN}, {300, 458, PEN_FLAG_DOWN},
        {301, 459, PEN_FLAG_DOWN}, {200, 200, 7},
        {200, 200, PEN_FLAG_UP},   {5, 5, PEN_FLAG_DOWN},
        {0, 0, PEN_FLAG_DOWN},     {6, 6, PEN_FLAG_DOWN},
        {7, 7, PEN_FLAG_DOWN},     {8, 7, PEN_FLAG_UP},
        {637, 10, PEN_FLAG_DOWN},  {639, 10, PEN_FLAG_DOWN},
        {400, 470, PEN_FLAG_DOWN}, {401, 300, PEN_FLAG_DOWN},
        {401, 300, PEN_FLAG_UP},   {402, 301, PEN_FLAG_UP},
        {50, 50, PEN_FLAG_DOWN},
    };
}

// Key schedules: keys[i] is read by frame i ('.' none). Speeds 1, 2 and 3, pauses before the
// first sample and at a stroke's start, slowing down, a last frame that takes fewer samples
// than its speed, and keys that change nothing.
const char* const SCHEDULES[] = {
    "",                  // speed 1 throughout
    "]",                 // speed 2 from the first frame, the last frame takes one
    "]]",                // speed 3 from the second frame
    ".]]",               // speed 3 from the third, the last frame takes two
    "[..]",              // paused before anything is taken, then on at speed 1
    ".....[[..]]]]..[",  // paused at sample 5, a stroke's start; [ at 0 keeps 0; up to 3
    "]]..[..[..x",       // 3, slower, 1 again; x is read and ignored
    "]]]]]]",            // ] at speed 3 keeps 3
};

class SeekTest : public PenTest {
protected:
    void SetUp() override {
        PenTest::SetUp();
        sprite_bank.width[0] = 3;
        sprite_bank.height[0] = 3;
        sprite_bank.pixels[0] = three_pen;
        samples_ = fixture();
        write_recording("seek.pen", samples_);
        ASSERT_EQ(load_pen_file("seek.pen"), 0);
    }

    // Runs a replay from `from` with the given keys and returns its frames. `before` is pressed
    // before the first frame.
    std::vector<Shown> replay(PlaybackPoint from, const std::string& keys, char before = '.') {
        Watch w{keys, {}};
        present();  // start on a retrace: every frame then takes one
        if (before != '.') press(before);
        pc::set_retrace_observer(on_retrace, &w);
        play_pen_recording_from(from);
        pc::set_retrace_observer(nullptr, nullptr);
        return w.frames;
    }

    // The picture draw_replay_picture makes, as the bytes of the back buffer.
    static std::vector<uint8_t> composed(uint32_t taken, int speed) {
        draw_replay_picture(taken, speed);
        return std::vector<uint8_t>(screen.back, screen.back + screen.size);
    }

    std::vector<PenRecord> samples_;
};

std::string where(size_t frame, const PlaybackProgress& p) {
    return "frame " + std::to_string(frame) + " (" + std::to_string(p.taken) + " taken, speed " +
           std::to_string(p.speed) + ")";
}

TEST_F(SeekTest, PictureMadeAtOnceIsTheFrameOfAReplay) {
    const uint32_t n = uint32_t(samples_.size());
    // (taken, speed) seen; the edges must be among them, at each speed.
    std::set<std::pair<uint32_t, int>> seen;
    for (const char* schedule : SCHEDULES) {
        SCOPED_TRACE(std::string("keys \"") + schedule + "\"");
        const std::string keys = schedule;
        std::vector<Shown> frames =
            replay({}, keys.empty() ? "" : keys.substr(1), keys.empty() ? '.' : keys[0]);
        ASSERT_FALSE(frames.empty());
        for (size_t i = 0; i < frames.size(); ++i) {
            const PlaybackProgress& p = frames[i].progress;
            seen.insert({p.taken, p.speed});
            ASSERT_EQ(composed(p.taken, p.speed), frames[i].pixels) << where(i, p);
        }
        // Past the end the picture is the last frame's.
        const PlaybackProgress& last = frames.back().progress;
        EXPECT_EQ(last.taken, n);
        EXPECT_EQ(composed(n + 1, last.speed), frames.back().pixels);
        EXPECT_EQ(composed(0xFFFFFFFFu, last.speed), frames.back().pixels);
    }
    const std::vector<uint32_t> strokes = stroke_starts(samples_.data(), n);
    for (auto [k, speed] : std::vector<std::pair<uint32_t, int>>{
             {0, 0}, {1, 1}, {strokes[1], 0}, {n - 1, 1}, {n - 1, 2}, {n, 1}, {n, 2}, {n, 3}}) {
        EXPECT_TRUE(seen.count({k, speed})) << k << " taken at speed " << speed << " not seen";
    }
    for (int speed = 0; speed <= 3; ++speed) {
        bool any = false;
        for (auto [k, s] : seen) any = any || s == speed;
        EXPECT_TRUE(any) << "speed " << speed << " not seen";
    }
}

TEST_F(SeekTest, ReplayStartedAtAFramePlaysOnAsTheWholeReplay) {
    for (const char* schedule : SCHEDULES) {
        SCOPED_TRACE(std::string("keys \"") + schedule + "\"");
        const std::string keys = schedule;
        const std::vector<Shown> whole =
            replay({}, keys.empty() ? "" : keys.substr(1), keys.empty() ? '.' : keys[0]);
        // Frame i of the whole replay read keys[i]; its successor reads keys[i + 1].
        for (size_t i = 0; i < whole.size(); ++i) {
            const PlaybackProgress& at = whole[i].progress;
            const std::string rest = i + 1 < keys.size() ? keys.substr(i + 1) : "";
            const std::vector<Shown> part = replay({at.taken, at.speed}, rest);
            ASSERT_EQ(part.size(), whole.size() - i) << "from " << where(i, at);
            for (size_t j = 0; j < part.size(); ++j) {
                const PlaybackProgress& p = part[j].progress;
                const PlaybackProgress& q = whole[i + j].progress;
                EXPECT_EQ(p.taken, q.taken) << "from " << where(i, at) << ", " << where(j, p);
                EXPECT_EQ(p.speed, q.speed) << "from " << where(i, at) << ", " << where(j, p);
                EXPECT_EQ(p.running, q.running) << "from " << where(i, at) << ", " << where(j, p);
                ASSERT_EQ(part[j].pixels, whole[i + j].pixels)
                    << "from " << where(i, at) << ", " << where(j, p);
            }
        }
    }
}

TEST_F(SeekTest, StartsBeforeTheFirstFrameAndPastTheEnd) {
    const uint32_t n = uint32_t(samples_.size());
    const std::vector<Shown> whole = replay({}, "");
    ASSERT_EQ(whole.size(), n);
    // Nothing taken: nothing shown first, the replay as from the beginning.
    const std::vector<Shown> from_zero = replay({0, 1}, "");
    ASSERT_EQ(from_zero.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(from_zero[i].pixels, whole[i].pixels);
    // At speed 2 from the beginning: as a replay whose first frame read ].
    const std::vector<Shown> two = replay({0, 2}, "");
    const std::vector<Shown> pressed = replay({}, "", ']');
    ASSERT_EQ(two.size(), pressed.size());
    for (size_t i = 0; i < two.size(); ++i) EXPECT_EQ(two[i].pixels, pressed[i].pixels);
    // At the end or past it: the last frame, once, and the replay is over.
    for (uint32_t k : {n, n + 1, 0xFFFFFFFFu}) {
        const std::vector<Shown> end = replay({k, 1}, "");
        ASSERT_EQ(end.size(), 1u) << k;
        EXPECT_EQ(end[0].pixels, whole.back().pixels) << k;
        EXPECT_EQ(end[0].progress.taken, n);
        EXPECT_FALSE(end[0].progress.running);
        EXPECT_FALSE(playback_progress.running);
    }
    // Speeds out of range are taken as the nearest.
    EXPECT_EQ(replay({4, 9}, "")[1].progress.taken, 7u);
    EXPECT_EQ(replay({4, -2}, "q")[1].progress.taken, 4u);
}

TEST_F(SeekTest, EmptyRecordingPresentsNothingFromAnyStart) {
    write_recording("none.pen", {});
    ASSERT_EQ(load_pen_file("none.pen"), 0);
    for (PlaybackPoint from : {PlaybackPoint{0, 0}, PlaybackPoint{0, 1}, PlaybackPoint{5, 1}}) {
        const int before = presents();
        play_pen_recording_from(from);
        EXPECT_EQ(presents(), before);
    }
}

TEST_F(SeekTest, PlaybackStartIsTakenOnce) {
    const std::vector<Shown> whole = replay({}, "");
    playback_start = {10, 1};
    Watch w;
    present();
    pc::set_retrace_observer(on_retrace, &w);
    EXPECT_EQ(play_pen_file("seek.pen"), 0);
    pc::set_retrace_observer(nullptr, nullptr);
    ASSERT_EQ(w.frames.size(), whole.size() - 9);
    EXPECT_EQ(w.frames[0].pixels, whole[9].pixels);
    EXPECT_EQ(playback_start.taken, 0u);
    EXPECT_EQ(playback_start.speed, 1);
    const int before = presents();
    play_pen_recording();  // from the beginning again
    EXPECT_EQ(presents() - before, int(whole.size()));
}

// A replay that stays at its end: jumps asked while it runs, each from the frame `at` (the
// frame after it reads it), then an end asked `end_after` frames after the last jump.
struct Jumps {
    std::vector<std::pair<size_t, PlaybackPoint>> asked;
    size_t end_after = 0;
    std::vector<Shown> frames;
};

void on_retrace_jumping(void* user, uint64_t) {
    Jumps& j = *static_cast<Jumps*>(user);
    j.frames.push_back({pc::scan_out().pixels, playback_progress});
    const size_t i = j.frames.size() - 1;
    for (const auto& [at, to] : j.asked) {
        if (at == i) playback_jump = {true, to};
    }
    if (i == j.asked.back().first + j.end_after) pc::request_close();
}

TEST_F(SeekTest, JumpsGoOnAsReplaysBegunThereAndTheEndStays) {
    const uint32_t n = uint32_t(samples_.size());
    const std::vector<Shown> at_ten = replay({10, 1}, "");
    const std::vector<Shown> at_three = replay({3, 1}, "");
    const std::vector<Shown> whole = replay({}, "");
    // Back from frame 5 to sample 3, then from past the end (held there, frames 25 to 29) to
    // sample 10: each goes on as a replay begun there; then the end is held until asked to end.
    Jumps j{{{5, {3, 1}}, {29, {10, 1}}}, 20, {}};
    playback_stays = true;
    present();
    pc::set_retrace_observer(on_retrace_jumping, &j);
    play_pen_recording_from({});
    pc::set_retrace_observer(nullptr, nullptr);
    playback_stays = false;
    EXPECT_FALSE(playback_jump.asked);
    ASSERT_EQ(j.frames.size(), 50u);
    for (size_t i = 0; i <= 5; ++i) EXPECT_EQ(j.frames[i].pixels, whole[i].pixels) << i;
    for (size_t i = 0; i < at_three.size(); ++i) {
        EXPECT_EQ(j.frames[6 + i].pixels, at_three[i].pixels) << i;
    }
    for (size_t i = 6 + at_three.size(); i <= 29; ++i) {
        EXPECT_EQ(j.frames[i].pixels, whole.back().pixels) << i;
        EXPECT_FALSE(j.frames[i].progress.running) << i;
    }
    for (size_t i = 0; i < at_ten.size(); ++i) {
        EXPECT_EQ(j.frames[30 + i].pixels, at_ten[i].pixels) << i;
        EXPECT_EQ(j.frames[30 + i].progress.taken, at_ten[i].progress.taken) << i;
    }
    EXPECT_EQ(j.frames.back().pixels, whole.back().pixels);
    EXPECT_EQ(j.frames.back().progress.taken, n);
}

TEST_F(SeekTest, PenIsStampedAsTheSpriteBlitDrawsIt) {
    // Pens narrower than 16 columns are stamped widened; the picture must not show it.
    std::vector<uint8_t> wide(20 * 4);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint8_t(i % 7 == 0 ? 0 : 50 + i % 13);
    const struct {
        int32_t w, h;
        const uint8_t* pixels;
    } pens[] = {{3, 3, three_pen}, {1, 9, three_pen}, {16, 5, wide.data()}, {20, 4, wide.data()}};
    const int32_t places[][2] = {{0, 0},     {-2, -2},   {-1, 200},      {637, 5},      {638, 300},
                                 {639, 459}, {300, 457}, {-19, 10},      {-20, 10},     {640, 10},
                                 {5, -8},    {5, 480},   {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const auto& pen : pens) {
        sprite_bank.width[0] = pen.w;
        sprite_bank.height[0] = pen.h;
        sprite_bank.pixels[0] = const_cast<uint8_t*>(pen.pixels);
        for (const auto& at : places) {
            pen_records[0] = {at[0], at[1], PEN_FLAG_DOWN};
            const std::vector<uint8_t> stamped = composed(1, 1);
            clear_back(0);
            blit_sprite(at[0], at[1], pen.w, pen.h, pen.pixels);
            EXPECT_EQ(std::memcmp(stamped.data(), screen.back, 460 * 640), 0)
                << pen.w << " x " << pen.h << " pen at (" << at[0] << ", " << at[1] << ")";
        }
    }
}

TEST_F(SeekTest, StrokesOfTheFixture) {
    // A clear inside a stroke (the pen-down sample at (0, 0), sample 12) is part of it.
    EXPECT_EQ(stroke_starts(samples_.data(), uint32_t(samples_.size())),
              (std::vector<uint32_t>{0, 5, 11, 16, 22}));
}

}  // namespace
