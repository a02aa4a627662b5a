// Recording: the countdown, the samples of each mouse state, ending and saving.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/pen/pen.h"
#include "apps/support/pen_fixture.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/input/console.h"
#include "gfx/input/mouse.h"
#include "gfx/raster/panels.h"
#include "gfx/text/entry.h"
#include "gfx/text/johab.h"
#include "platform/inspect.h"

namespace {

class RecordingTest : public PenTest {
protected:
    void SetUp() override {
        PenTest::SetUp();
        mouse_init(1280, 960);
        mouse_set_pos(640, 480);
        std::memset(file_name, 0, sizeof file_name);
        std::strcpy(file_name, "draw.pen");
    }
    // The recording as saved.
    std::vector<PenRecord> saved() {
        EXPECT_EQ(load_pen_file("draw.pen"), 0);
        return std::vector<PenRecord>(pen_records, pen_records + pen_header_count());
    }
};

// The countdown takes five to six seconds; sampling starts after it.
constexpr int AFTER_COUNTDOWN_MS = 6100;

TEST_F(RecordingTest, QDuringTheCountdownGivesOneSample) {
    script("100 key q\n");
    EXPECT_EQ(record_pen_file(file_name), 0);
    std::vector<PenRecord> s = saved();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (PenRecord{320, 240, PEN_FLAG_UP}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pen_header.name)), "draw.pen");
}

// Asked to end during the countdown, nothing has been recorded: nothing is saved, and an earlier
// file of the name (when the parameter says there is one) stays as it was.
class CountdownCloseTest : public RecordingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CountdownCloseTest, SavesNothing) {
    const bool earlier = GetParam();
    if (earlier) write_recording("draw.pen", {{5, 5, PEN_FLAG_DOWN}, {6, 6, PEN_FLAG_DOWN}});
    const std::string before = read_file("draw.pen");
    script("2000 close\n");
    EXPECT_EQ(record_pen_file(file_name), RECORD_NOTHING);
    EXPECT_EQ(read_file("draw.pen"), before);
    EXPECT_EQ(std::filesystem::exists("draw.pen"), earlier);
}

INSTANTIATE_TEST_SUITE_P(EarlierFile, CountdownCloseTest, ::testing::Bool());

TEST_F(RecordingTest, CountdownShowsFiveToZeroWithoutReadingKeys) {
    // Capture the count box every half second; a key typed meanwhile stays waiting.
    std::string s = "0 move 10 10\n";  // the pointer away from the box
    for (int ms = 50; ms < 6000; ms += 500) {
        s += std::to_string(ms) + " capture c" + std::to_string(ms) + ".png\n";
        if (ms == 50) s += "200 key x\n";
    }
    script(s + std::to_string(AFTER_COUNTDOWN_MS) + " key q\n");
    record_pen_file(file_name);
    // Draw each count the way the recorder does and find it in the captures, in order.
    std::vector<int> counts;
    for (int ms = 50; ms < 6000; ms += 500) {
        pc::Frame f = capture("c" + std::to_string(ms) + ".png");
        for (int n = 5; n >= -1; --n) {
            char text[32];
            std::snprintf(text, sizeof text, johab("카운트:%d").data(), n);
            clear_back(0);
            text_panel(200, 250, 400, 270, 15, 7, 8, text);
            bool same = true;
            for (int y = 250; y <= 270 && same; ++y) {
                same = std::memcmp(f.pixels.data() + y * 640 + 200, screen.back + y * 640 + 200,
                                   201) == 0;
            }
            if (same) {
                if (counts.empty() || counts.back() != n) counts.push_back(n);
                break;
            }
        }
    }
    EXPECT_EQ(counts, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    // x waited through the countdown and was read by the first sampling pass; q ended it.
    EXPECT_EQ(key_waiting(), 0);
    EXPECT_GT(saved().size(), 1u);
}

TEST_F(RecordingTest, SamplesFollowTheMouse) {
    const int t = AFTER_COUNTDOWN_MS;
    script("0 move 100 100\n" + std::to_string(t) +
           " move 10 20\n+100 press left\n+100 move 30 40\n" +
           "+100 release left\n+100 move 50 60\n+100 key q\n");
    record_pen_file(file_name);
    std::vector<PenRecord> s = saved();
    ASSERT_GT(s.size(), 30u);
    // Every sample is one of the states the script went through, in its order.
    const PenRecord states[] = {{100, 100, 0}, {10, 20, 0}, {10, 20, 1},
                                {30, 40, 1},   {30, 40, 0}, {50, 60, 0}};
    size_t state = 0;
    std::vector<int> per_state(6, 0);
    for (const PenRecord& r : s) {
        while (state < 6 && !(r == states[state])) ++state;
        ASSERT_LT(state, 6u) << r.x << "," << r.y << "," << int(r.flag);
        ++per_state[state];
    }
    // 100 ms of each state at 60 samples a second is six samples.
    for (int i = 2; i < 5; ++i) EXPECT_EQ(per_state[i], 6) << i;
    // Pen-down samples stamped the canvas.
    EXPECT_EQ(pen_canvas[20 * 640 + 10], 15);
    EXPECT_EQ(pen_canvas[40 * 640 + 30], 15);
    EXPECT_EQ(pen_canvas[60 * 640 + 50], 0);
}

TEST_F(RecordingTest, OneRightClickClearsOnceHoweverLong) {
    const int t = AFTER_COUNTDOWN_MS;
    script(std::to_string(t) + " move 10 10\n+10 press left\n+100 release left\n+50 press right\n" +
           "+2000 release right\n+100 key q\n");
    record_pen_file(file_name);
    std::vector<PenRecord> s = saved();
    int clears = 0;
    for (const PenRecord& r : s) clears += r == PenRecord{0, 0, PEN_FLAG_DOWN};
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(pen_canvas[10 * 640 + 10], 0);  // the stamp before the clear is gone
    EXPECT_LT(s.size(), 60u);                 // nothing was stored while the button was held
}

TEST_F(RecordingTest, BothButtonsClearEveryPass) {
    const int t = AFTER_COUNTDOWN_MS;
    script(std::to_string(t) +
           " press left\n+0 press right\n+100 release right\n+0 release left\n" + "+50 key q\n");
    record_pen_file(file_name);
    int clears = 0;
    for (const PenRecord& r : saved()) clears += r == PenRecord{0, 0, PEN_FLAG_DOWN};
    EXPECT_EQ(clears, 6);
}

TEST_F(RecordingTest, StatusLineShowsTheRate) {
    const int t = AFTER_COUNTDOWN_MS;
    script(std::to_string(t + 2500) + " capture rate.png\n+100 key q\n");
    record_pen_file(file_name);
    pc::Frame f = capture("rate.png");
    clear_back(0);
    text_panel(0, 460, 639, 479, 7, 8, 15, "sec:2 frame:60 Q end ");
    EXPECT_EQ(std::memcmp(f.pixels.data() + 460 * 640, screen.back + 460 * 640, 20 * 640), 0);
}

TEST_F(RecordingTest, RecordingAndReplayKeepTime) {
    const int t = AFTER_COUNTDOWN_MS;
    script(std::to_string(t) + " press left\n+3000 key q\n");
    record_pen_file(file_name);
    size_t n = saved().size();
    // Each sample took one frame of the sampling loop; the replay at speed 1 takes as long.
    uint64_t start = pc::now_ns();
    play_pen_file("draw.pen");
    double expected = double(n) * 1e9 / 60;
    EXPECT_NEAR(double(pc::now_ns() - start), expected, 1.0);
}

TEST_F(RecordingTest, FailedSaveAsksForAnotherName) {
    std::strcpy(file_name, "nodir/x.pen");
    const int t = AFTER_COUNTDOWN_MS;
    script(std::to_string(t) + " key q\n+500 type good.pen\n+100 key Enter\n");
    EXPECT_EQ(record_pen_file(file_name), 0);
    EXPECT_STREQ(file_name, "good.pen");
    ASSERT_EQ(load_pen_file("good.pen"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pen_header.name)), "good.pen");
    EXPECT_GE(pen_header_count(), 1u);
}

TEST_F(RecordingTest, EmptyNameAtTheSecondPromptDiscards) {
    std::strcpy(file_name, "nodir/x.pen");
    const int t = AFTER_COUNTDOWN_MS;
    script(std::to_string(t) + " key q\n+500 key Enter\n");
    EXPECT_EQ(record_pen_file(file_name), -1);
}

// Asked to end when the recording's own name cannot be written, whether while drawing or at
// the prompt for another name: the drawing is kept under the recovery name.
class RecordingCloseTest : public RecordingTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordingCloseTest, UnwritableNameKeepsTheDrawing) {
    std::strcpy(file_name, "nodir/x.pen");
    script(std::to_string(AFTER_COUNTDOWN_MS) + GetParam());
    EXPECT_EQ(record_pen_file(file_name), 0);
    ASSERT_EQ(load_pen_file("RECOVER.PEN"), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(pen_header.name), "RECOVER.PEN");
    EXPECT_GE(pen_header_count(), 12u);
    EXPECT_EQ(pen_records[pen_header_count() - 1].flag, PEN_FLAG_DOWN);
}

INSTANTIATE_TEST_SUITE_P(When, RecordingCloseTest,
                         ::testing::Values(" press left\n+200 close\n",
                                           " press left\n+200 key q\n+500 close\n"));

// The recovery save never replaces a file: an earlier recovered drawing stays, and the new one
// takes the first free recovery name, which the message names.
struct RecoveryCase {
    const char* what;
    int taken_below;              // RECOVER.PEN and the numbered names below this are taken
    std::vector<int> also_taken;  // and these
    const char* chosen;           // nullptr: no recovery name takes the drawing
    const char* says = "";        // then the message says this
    rlim_t limit = 0;  // bytes a file may hold, as on a full disk (above the message's length,
                       // below the recording's); 0: no limit
};

void PrintTo(const RecoveryCase& c, std::ostream* os) {
    *os << c.what;
}

std::string recovery_name(int n) {
    return n == 0 ? "RECOVER.PEN" : (n < 10 ? "RECOVER" : "RECOVE") + std::to_string(n) + ".PEN";
}

class RecoveryTest : public RecordingTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, NeverReplacesAnEarlierFile) {
    const RecoveryCase& c = GetParam();
    std::vector<std::string> taken;
    for (int n = 0; n < c.taken_below; ++n) taken.push_back(recovery_name(n));
    for (int n : c.also_taken) taken.push_back(recovery_name(n));
    for (const std::string& name : taken) ASSERT_TRUE(write_file(name, "earlier " + name));
    std::strcpy(file_name, "nodir/x.pen");
    script(std::to_string(AFTER_COUNTDOWN_MS) + " press left\n+200 close\n");
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    if (c.limit > 0) small.rlim_cur = c.limit;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = record_pen_file(file_name);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, old_handler);
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (const std::string& name : taken) EXPECT_EQ(read_file(name), "earlier " + name) << name;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // one line
    if (!c.chosen) {
        EXPECT_EQ(result, RECORD_LOST);
        // A name with a folder in it is refused by the naming rule before any file is tried.
        EXPECT_NE(err.find("could not save the recording as nodir/x.pen (Invalid argument)"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find("the drawing is lost"), std::string::npos) << err;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                                std::filesystem::directory_iterator()),
                  std::ptrdiff_t(taken.size()));
        return;
    }
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find(std::string("the recording is in ") + c.chosen), std::string::npos) << err;
    ASSERT_EQ(load_pen_file(c.chosen), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(pen_header.name), c.chosen);
    EXPECT_GE(pen_header_count(), 12u);
    EXPECT_EQ(pen_records[pen_header_count() - 1].flag, PEN_FLAG_DOWN);
}

INSTANTIATE_TEST_SUITE_P(
    Taken, RecoveryTest,
    ::testing::Values(
        RecoveryCase{"none", 0, {}, "RECOVER.PEN"},
        RecoveryCase{"the_first", 1, {}, "RECOVER1.PEN"},
        RecoveryCase{"a_gap", 1, {2}, "RECOVER1.PEN"},
        RecoveryCase{"one_digit_names", 10, {}, "RECOVE10.PEN"},
        RecoveryCase{"all", 100, {}, nullptr, "every recovery name"},
        RecoveryCase{"disk_full", 2, {}, nullptr, "nor as RECOVER2.PEN (File too large)", 150}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RecordingTest, CloseRequestSavesAsOnQ) {
    const int t = AFTER_COUNTDOWN_MS;
    script(std::to_string(t) + " press left\n+200 close\n");
    EXPECT_EQ(record_pen_file(file_name), 0);
    EXPECT_GE(saved().size(), 12u);
}

}  // namespace
