// penframe as users run it: its pictures are the frames of the replay, and its failures.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "apps/pen/pen.h"
#include "apps/pen/strokes.h"
#include "apps/support/pen_fixture.h"
#include "gfx/display/back_buffer.h"
#include "gfx/files/data_files.h"
#include "gfx/files/sprite_bank.h"

namespace {

const std::string HELLO = std::string(INK_SOURCE_DIR) + "/examples/hello.pen";

// The frames of a replay that show the wanted numbers of samples taken.
struct Wanted {
    std::map<uint32_t, pc::Frame> frames;
};

void keep(void* user, uint64_t) {
    Wanted& w = *static_cast<Wanted*>(user);
    auto it = w.frames.find(playback_progress.taken);
    if (it != w.frames.end() && it->second.pixels.empty()) it->second = pc::scan_out();
}

class PenframeTest : public PenTest {};

TEST_F(PenframeTest, PicturesAreTheFramesOfTheReplay) {
    sprite_bank = SpriteBank{};  // the fixture's one-pixel pen is not the bank's to release
    ASSERT_EQ(load_sprite_bank(data_file_path("pen.ani").c_str()), 1);
    ASSERT_EQ(load_pen_file(HELLO.c_str()), 0);
    const uint32_t n = pen_header_count();
    const std::vector<uint32_t> strokes = stroke_starts(pen_records, n);
    ASSERT_GT(strokes.size(), 2u);
    Wanted w;
    for (uint32_t k : {1u, 2u, strokes[2], strokes[2] + 1, n / 2, n - 1, n}) w.frames[k];
    const pc::Frame before = pc::scan_out();  // the screen before the first frame
    present();
    pc::set_retrace_observer(keep, &w);
    play_pen_recording();
    pc::set_retrace_observer(nullptr, nullptr);
    free_sprite_bank();

    w.frames[0] = before;
    w.frames[n + 1] = w.frames[n];  // past the end: the last frame
    w.frames[0xFFFFFFFFu] = w.frames[n];
    for (const auto& [k, expected] : w.frames) {
        ASSERT_FALSE(expected.pixels.empty()) << "the replay showed no frame of " << k;
        std::string err;
        EXPECT_EQ(run_program("penframe", {HELLO, std::to_string(k), "frame.png"}, "", {}, &err), 0)
            << err;
        pc::Frame got = capture("frame.png");
        EXPECT_EQ(got.pixels, expected.pixels) << "after " << k << " samples";
        EXPECT_EQ(std::memcmp(got.dac, expected.dac, sizeof got.dac), 0) << "after " << k;
    }
}

// Every failure is one line with its cause, and leaves no picture; the recording is read first,
// whatever the number of samples.
TEST_F(PenframeTest, Failures) {
    write_recording("empty.pen", {});
    write_file("short.pen", "PEN");
    write_file("hollow.pen", read_file(HELLO).substr(0, 53));  // promises samples, holds none
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"missing.pen", "5", "out.png"}, 1, "cannot read missing.pen: No such file or directory"},
        {{"missing.pen", "0", "out.png"}, 1, "cannot read missing.pen: No such file or directory"},
        {{"short.pen", "5", "out.png"}, 1, "short.pen is not a pen recording: it is shorter"},
        {{"short.pen", "0", "out.png"}, 1, "short.pen is not a pen recording: it is shorter"},
        {{".", "5", "out.png"}, 1, "cannot read .: Is a directory"},
        {{"empty.pen", "5", "out.png"}, 1, "empty.pen holds no samples"},
        {{"hollow.pen", "5", "out.png"}, 1, "hollow.pen holds no samples"},
        {{HELLO, "5x", "out.png"}, 2, "is not a number of samples"},
        {{HELLO, "-1", "out.png"}, 2, "is not a number of samples"},
        {{HELLO, "4294967296", "out.png"}, 2, "is not a number of samples"},
        {{HELLO, "5"}, 2, "usage: penframe"},
        {{HELLO, "5", "no/such/folder/out.png"}, 1, "cannot write no/such/folder/out.png: No such"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run_program("penframe", c.args, "", {}, &err), c.status) << c.says;
        if (c.status == 1) {
            EXPECT_EQ(err.rfind("penframe: ", 0), 0u) << err;
        }
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(std::filesystem::exists("out.png")) << c.says;
    }
}

// A write that fails in the PNG encoder (past the file-size limit here) is said once, by
// penframe, with its cause: the encoder's own line is not printed.
TEST_F(PenframeTest, AFailedWriteIsOneLineWithItsCause) {
    const std::string command = "ulimit -f 2; env -u INK_SCRIPT INK_HOST=headless " +
                                std::string(INK_BIN_DIR) + "/penframe " + HELLO +
                                " 1000 out.png 2>err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(read_file("err.txt"), "penframe: cannot write out.png: File too large\n");
}

}  // namespace
