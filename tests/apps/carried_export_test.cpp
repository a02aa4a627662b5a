// The recording inside every export: inkexport's GIF, MP4, WebM and PNG each open again, in
// pendump, penframe, inkshow and inkexport itself, as the recording they were made of, byte for
// byte; --no-recording leaves it out, and such a file is refused in one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/support/export_fixture.h"
#include "apps/support/pen_fixture.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

namespace {

const char* const OUTPUTS[] = {"out.gif", "out.png", "out.mp4", "out.webm"};

// The recording `name` carries, as the programs load it; "" when it loads none.
std::string carried(const std::string& name) {
    if (load_pen_file(name.c_str()) != 0) return "";
    const std::vector<uint8_t> bytes = pen_recording_bytes();
    return std::string(bytes.begin(), bytes.end());
}

std::string pendump(const std::string& name, int& status, std::string* err = nullptr) {
    std::string out;
    status = run_program("pendump", {name}, "", {}, err, &out);
    return out;
}

pc::Frame frame_of(const std::string& png) {
    pc::Frame f;
    EXPECT_TRUE(pc::read_png(png, f)) << png;
    return f;
}

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           std::equal(a.dac, a.dac + 768, b.dac);
}

TEST(CarriedExport, EveryOutputOpensAsItsRecording) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("src.pen", drawing());
    const std::string source = read_file("src.pen");
    for (const char* video : {"out.mp4", "out.webm"}) {
        const ProgramRun r = run_inkexport(std::string("src.pen ") + video);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    ProgramRun r = run_inkexport("--png out.png src.pen out.gif");
    ASSERT_EQ(r.status, 0) << r.err;

    int status = -1;
    const std::string dumped = pendump("src.pen", status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(run_program("penframe", {"src.pen", "200", "src_frame.png"}, ""), 0);
    const pc::Frame source_frame = frame_of("src_frame.png");
    for (const char* out : OUTPUTS) {
        SCOPED_TRACE(out);
        EXPECT_EQ(carried(out), source);
        std::string err;
        EXPECT_EQ(pendump(out, status, &err), dumped);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, "");
        ASSERT_EQ(run_program("penframe", {out, "200", "frame.png"}, "", {}, &err), 0) << err;
        EXPECT_TRUE(same_picture(frame_of("frame.png"), source_frame));
    }

    // The player's last picture, and inkexport's own export of an export, are the recording's.
    ASSERT_EQ(run_program("inkshow", {"src.pen"}, "", {"INK_LAST_FRAME=src_last.png"}), 0);
    ASSERT_EQ(run_program("inkshow", {"out.webm"}, "", {"INK_LAST_FRAME=last.png"}), 0);
    EXPECT_TRUE(same_picture(frame_of("last.png"), frame_of("src_last.png")));
    r = run_inkexport("out.png again.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("again.gif"), read_file("out.gif"));
}

TEST(CarriedExport, NoRecordingLeavesItOutAndTheFileIsRefused) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("src.pen", {{10, 10, PEN_FLAG_DOWN}, {12, 12, PEN_FLAG_DOWN}});
    for (const char* video : {"out.mp4", "out.webm"}) {
        const ProgramRun r = run_inkexport(std::string("--no-recording src.pen ") + video);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const ProgramRun r = run_inkexport("--no-recording --png out.png src.pen out.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    const char* const kinds[] = {"a GIF", "a PNG", "an MP4", "a WebM"};
    for (size_t i = 0; i < 4; ++i) {
        const std::string out = OUTPUTS[i];
        SCOPED_TRACE(out);
        EXPECT_EQ(carried(out), "");
        std::string err;
        int status = -1;
        EXPECT_EQ(pendump(out, status, &err), "");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, "pendump: " + out + " is " + kinds[i] + " that carries no recording\n");
        const ProgramRun again = run_inkexport(out + " again.gif");
        EXPECT_EQ(again.status, 1);
        EXPECT_EQ(again.err,
                  "inkexport: " + out + " is " + kinds[i] + " that carries no recording\n");
    }
}

// What is carried is the recording as it was played: an odd one's count set to the samples
// played, and nothing after them.
TEST(CarriedExport, AnOddRecordingIsCarriedAsItWasPlayed) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::vector<PenRecord> samples = {{10, 10, PEN_FLAG_DOWN}, {12, 14, PEN_FLAG_DOWN}};
    const std::vector<uint8_t> plain = pen_file_bytes("odd.pen", 2, samples.data(), 2);
    std::vector<uint8_t> odd = pen_file_bytes("odd.pen", 7, samples.data(), 2);
    odd.push_back(0);
    ASSERT_TRUE(write_file("odd.pen", std::string(odd.begin(), odd.end())));
    const ProgramRun r = run_inkexport("--png out.png odd.pen out.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("odd.pen is an odd pen recording"), std::string::npos) << r.err;
    EXPECT_EQ(carried("out.gif"), std::string(plain.begin(), plain.end()));
    EXPECT_EQ(carried("out.png"), std::string(plain.begin(), plain.end()));
}

}  // namespace
