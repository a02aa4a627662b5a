// inkexport end to end: a recording replayed on the headless host and exported, then decoded
// again with giflib, gives frame by frame exactly what the replay presented, for exactly as
// long; and the program's refusals of bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/gif_decode.h"
#include "apps/inkexport/export.h"
#include "apps/pen/pen.h"
#include "apps/support/export_fixture.h"
#include "apps/support/pen_fixture.h"
#include "gfx/display/screen.h"
#include "gfx/files/data_files.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/mouse.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t SECOND = 1000000000;

// Retrace k starts at k / 60 s, to the nanosecond below.
uint64_t retrace_ns(uint64_t k) {
    return k * SECOND / EXPORT_RETRACE_HZ;
}

struct ExportCase {
    const char* name;
    int speed;
    int scale;
    bool loop;
    uint64_t idle_limit_ns;
    uint64_t hold_ns;
};

void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportRoundTrip : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportRoundTrip, GifHoldsExactlyThePresentedFrames) {
    const ExportCase& c = GetParam();
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::vector<PenRecord> samples = drawing();
    save_recording("hello.pen", samples);
    std::vector<Presented> presented = replay("hello.pen", c.speed);
    ASSERT_FALSE(presented.empty());
    int retraces = 0;
    for (const Presented& p : presented) retraces += p.retraces;

    ExportOptions options;
    options.input = "hello.pen";
    options.output = "hello.gif";
    options.png = "last.png";
    options.speed = c.speed;
    options.timeline.scale = c.scale;
    options.loop = c.loop;
    options.timeline.idle_limit_ns = c.idle_limit_ns;
    options.timeline.hold_ns = c.hold_ns;
    options.min_delay_cs = 0;  // every presented frame, however short
    std::string error;
    ExportReport report;
    ASSERT_EQ(export_recording(options, false, error, &report), EXPORT_OK) << error;
    EXPECT_EQ(report.frames_presented, retraces);
    if (c.speed == 1) {
        EXPECT_EQ(retraces, int(samples.size()));  // one sample per frame
    }

    // Each run lasts until the next begins, the last one retrace; pauses are cut to the idle
    // limit and the last run is held.
    std::vector<uint64_t> lengths;
    uint64_t total_ns = 0;
    bool any_cut = false;
    for (size_t i = 0; i < presented.size(); ++i) {
        uint64_t end = 0;
        if (i + 1 < presented.size()) {
            end = presented[i + 1].t_ns;
        } else {
            uint64_t k = (presented[i].last_t_ns * EXPORT_RETRACE_HZ + SECOND / 2) / SECOND;
            ASSERT_EQ(retrace_ns(k), presented[i].last_t_ns);
            end = retrace_ns(k + 1);
        }
        uint64_t length = end - presented[i].t_ns;
        EXPECT_NEAR(double(length), presented[i].retraces * double(SECOND) / EXPORT_RETRACE_HZ,
                    1.0);
        if (c.idle_limit_ns && length > c.idle_limit_ns) {
            length = c.idle_limit_ns;
            any_cut = true;
        }
        if (i + 1 == presented.size()) length += c.hold_ns;
        lengths.push_back(length);
        total_ns += length;
    }
    if (c.idle_limit_ns) {
        EXPECT_TRUE(any_cut) << "the drawing has no pause to cut";
    }

    const int s = c.scale;
    uint64_t timeline = 0, delays = 0;
    GifSummary gif =
        decode_gif("hello.gif", [&](size_t n, const GifImageInfo& info, const GifPicture& picture) {
            ASSERT_LT(n, presented.size());
            const Presented& want = presented[n];
            EXPECT_FALSE(info.local_map);  // the replay's colours all fit the global table
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const size_t at = size_t(y) * picture.width + x;
                    const uint8_t v = want.pixels[size_t(y / s) * 640 + x / s];
                    ASSERT_EQ(report.output.palette_of[picture.indices[at]], v)
                        << "frame " << n << " pixel " << x << "," << y;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(picture.rgb[at * 3 + k], pc::dac_to_8bit(want.dac[v * 3 + k]))
                            << "frame " << n << " pixel " << x << "," << y;
                    }
                }
            }
            timeline += lengths[n];
            delays += uint64_t(info.delay_cs);
            EXPECT_EQ(delays, (timeline + 5000000) / 10000000) << "after frame " << n;
        });
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.images.size(), presented.size());
    EXPECT_EQ(gif.width, 640 * s);
    EXPECT_EQ(gif.height, 480 * s);
    EXPECT_EQ(gif.loops, c.loop);
    // The colour table: the DAC's entries, exactly widened, in the writer's order.
    const size_t colours = gif.global_rgb.size() / 3;
    ASSERT_GE(colours, 4u);
    EXPECT_EQ(colours & (colours - 1), 0u);
    for (size_t g = 0; g < colours; ++g) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(gif.global_rgb[g * 3 + k],
                      pc::dac_to_8bit(presented[0].dac[report.output.palette_of[g] * 3 + k]))
                << "entry " << g;
        }
    }
    EXPECT_EQ(report.output.frames, int(presented.size()));
    EXPECT_EQ(report.output.units_per_second, 100);  // a GIF counts hundredths
    EXPECT_EQ(report.output.duration, delays);
    EXPECT_EQ(delays, (total_ns + 5000000) / 10000000);
    if (c.speed == 1 && !c.idle_limit_ns) {
        // N frames of 1/60 s, then the hold.
        EXPECT_EQ(delays, (samples.size() * 100 + 30) / 60 + c.hold_ns / 10000000);
    }
    EXPECT_GE(uint64_t(gif.images.back().delay_cs) * 10000000 + 5000000, c.hold_ns);

    // The PNG is the last picture at the same scale.
    pc::Frame last;
    ASSERT_TRUE(pc::read_png("last.png", last));
    ASSERT_EQ(last.width, 640 * s);
    ASSERT_EQ(last.height, 480 * s);
    for (int y = 0; y < last.height; y += 7) {
        for (int x = 0; x < last.width; ++x) {
            ASSERT_EQ(last.pixels[size_t(y) * last.width + x],
                      presented.back().pixels[size_t(y / s) * 640 + x / s]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportRoundTrip,
                         ::testing::Values(ExportCase{"speed1_defaults", 1, 1, true, 0, 3 * SECOND},
                                           ExportCase{"speed2_idle_limit_once", 2, 1, false,
                                                      SECOND / 4, SECOND},
                                           ExportCase{"speed3_scaled_no_hold", 3, 2, true, 0, 0},
                                           ExportCase{"speed1_idle_limit_long_hold", 1, 1, true,
                                                      SECOND / 10, 10 * SECOND}),
                         [](const auto& info) { return std::string(info.param.name); });

// Browsers and video players show frames shorter than 2 hundredths at 1/10 s: an export with
// the defaults merges such frames, and its delays still add up to the replay's time line.
TEST(ExportDefaults, FramesLastTwoHundredthsAtLeastAndKeepTheTimeLine) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::vector<PenRecord> samples = drawing();
    save_recording("hello.pen", samples);
    const char* args[] = {"inkexport", "hello.pen", "hello.gif"};
    ExportOptions options;
    std::string error;
    ASSERT_EQ(parse_options(3, args, options, error), OptionsResult::run) << error;
    ExportReport report;
    ASSERT_EQ(export_recording(options, false, error, &report), EXPORT_OK) << error;
    GifSummary gif = decode_gif("hello.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_FALSE(gif.images.empty());
    uint64_t total_cs = 0;
    for (size_t i = 0; i < gif.images.size(); ++i) {
        EXPECT_GE(gif.images[i].delay_cs, 2) << "frame " << i;
        total_cs += uint64_t(gif.images[i].delay_cs);
    }
    // One frame of 1/60 s per sample at speed 1, then the hold of 3 s.
    EXPECT_EQ(total_cs, (samples.size() * 100 + 30) / 60 + 300);
    EXPECT_LT(gif.images.size(), samples.size());  // short frames were merged, not stretched
}

// Merging short frames takes nothing off the time line where pauses are cut: each stretch is cut
// to the idle limit on its own, as in a video, and the merged one keeps the time of the others.
TEST(ExportDefaults, MergedFramesKeepTheTimeLineOfCutPauses) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Quick stamps, each followed by a pause of 40 frames that the limit cuts to 15.
    std::vector<PenRecord> samples;
    for (int stroke = 0; stroke < 6; ++stroke) {
        for (int i = 0; i < 3; ++i) samples.push_back({40 * stroke + 4 * i, 100, PEN_FLAG_DOWN});
        for (int i = 0; i < 40; ++i) samples.push_back({0, 0, PEN_FLAG_UP});
    }
    save_recording("pauses.pen", samples);
    uint64_t totals[2] = {};
    for (int merged = 0; merged < 2; ++merged) {
        ExportOptions options;
        options.input = "pauses.pen";
        options.output = "pauses.gif";
        options.speed = 2;
        options.timeline.idle_limit_ns = SECOND / 4;
        options.timeline.hold_ns = 0;
        options.min_delay_cs = merged ? 2 : 0;
        std::string error;
        ASSERT_EQ(export_recording(options, false, error, nullptr), EXPORT_OK) << error;
        GifSummary gif = decode_gif("pauses.gif");
        ASSERT_TRUE(gif.ok) << gif.error;
        for (const auto& image : gif.images) totals[merged] += uint64_t(image.delay_cs);
    }
    EXPECT_EQ(totals[1], totals[0]);
}

// --- The program's refusals -----------------------------------------------------------------

struct Refusal {
    const char* name;
    std::string args;
    int status;
    const char* says;  // part of the one-line message
};

TEST(ExportProgram, RefusesBadInputWithOneLineAndLeavesNothing) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::vector<PenRecord> few = {{10, 10, PEN_FLAG_DOWN}, {12, 12, PEN_FLAG_DOWN}};
    save_recording("good.pen", few);
    save_recording("empty.pen", {});
    ASSERT_TRUE(write_file("short.pen", "PEN SIMULATION DATA"));
    std::string header_only = read_file("good.pen").substr(0, 53);  // promises 2, holds none
    ASSERT_TRUE(write_file("hollow.pen", header_only));
    ASSERT_TRUE(write_file("old.gif", "an earlier export"));
    fs::create_directory("folder");
    fs::create_symlink("good.pen", "link.gif");
    fs::create_hard_link("good.pen", "hard.gif");
    const std::string good = read_file("good.pen");
    const std::vector<std::string> files = {"good.pen", "empty.pen", "short.pen", "hollow.pen",
                                            "old.gif",  "folder",    "link.gif",  "hard.gif"};

    const Refusal cases[] = {
        {"no_arguments", "", 2, "expected"},
        {"one_name", "good.pen", 2, "expected"},
        {"unknown_option", "--fast good.pen out.gif", 2, "unknown option --fast"},
        {"bad_speed", "--speed 9 good.pen out.gif", 2, "--speed"},
        {"bad_hold", "--hold -1 good.pen out.gif", 2, "--hold"},
        {"missing_input", "nothing.pen out.gif", 1, "cannot read nothing.pen"},
        {"input_is_folder", "folder out.gif", 1, "cannot read folder: Is a directory"},
        {"shorter_than_header", "short.pen out.gif", 1, "not a pen recording"},
        {"no_samples", "empty.pen out.gif", 1, "no samples"},
        {"samples_missing", "hollow.pen out.gif", 1, "no samples"},
        {"output_folder_missing", "good.pen nowhere/out.gif", 1, "cannot write nowhere/out.gif"},
        {"output_is_folder", "--format gif good.pen folder", 1, "directory"},
        {"png_folder_missing", "--png nowhere/a.png good.pen out.gif", 1, "nowhere/a.png"},
        {"earlier_file_kept", "empty.pen old.gif", 1, "no samples"},
        // An output that is the input, or both outputs one file, however named.
        {"output_is_input", "--format gif good.pen good.pen", 2, "is the recording good.pen"},
        {"output_is_input_by_path", "--format gif good.pen ./folder/../good.pen", 2,
         "is the recording"},
        {"output_links_to_input", "good.pen link.gif", 2, "is the recording"},
        {"output_is_another_name_of_input", "good.pen hard.gif", 2, "is the recording"},
        {"png_is_input", "--png good.pen good.pen out.gif", 2, "--png good.pen is the recording"},
        {"png_is_output", "--png old.gif good.pen old.gif", 2, "are one file"},
        {"png_is_output_yet_to_be_made", "--png ./new.gif good.pen new.gif", 2, "are one file"},
    };
    for (const Refusal& c : cases) {
        ProgramRun r = run_inkexport(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.rfind("inkexport: ", 0), 0u) << c.name << ": " << r.err;
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_EQ(strays(files), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(read_file("old.gif"), "an earlier export") << c.name;
        EXPECT_EQ(read_file("good.pen"), good) << c.name;
    }
}

// An output written over an earlier file is that file to its users: its mode and owner stay,
// whatever the umask (the PNG too, which its writer makes afresh by name).
TEST(ExportProgram, ReplacedOutputsKeepTheirModeAndOwner) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("good.pen", {{10, 10, PEN_FLAG_DOWN}, {12, 12, PEN_FLAG_DOWN}});
    const bool root = ::geteuid() == 0;
    const mode_t umask_before = ::umask(022);
    for (mode_t mode : {0600, 0640, 0604, 0660}) {
        for (const char* name : {"out.gif", "last.png"}) {
            ASSERT_TRUE(write_file(name, "an earlier export"));
            ASSERT_EQ(::chmod(name, mode), 0);
            if (root) {
                ASSERT_EQ(::chown(name, 65534, 65534), 0);
            }
        }
        ProgramRun r = run_inkexport("--hold 0.5 --png last.png good.pen out.gif");
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* name : {"out.gif", "last.png"}) {
            struct stat st {};
            ASSERT_EQ(::stat(name, &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode) << name << " " << std::oct << mode;
            if (root) {
                EXPECT_EQ(st.st_uid, 65534u) << name;
            }
            EXPECT_NE(read_file(name), "an earlier export") << name;
        }
    }
    ::umask(umask_before);
    EXPECT_EQ(strays({"good.pen", "out.gif", "last.png"}), std::vector<std::string>{});
}

// An output its user may not write is not replaced, though the folder would let a new file
// take its name: the export fails as writing the file itself would. One the user may write is.
TEST(ExportProgram, WriteProtectedOutputIsNotReplaced) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(::chmod(".", 0777), 0);  // only the files' own modes refuse
    save_recording("good.pen", {{10, 10, PEN_FLAG_DOWN}, {12, 12, PEN_FLAG_DOWN}});
    ASSERT_EQ(::chmod("good.pen", 0644), 0);
    struct Case {
        const char* args;
        const char* kept;  // the protected file
    };
    for (const Case& c : {Case{"good.pen out.gif", "out.gif"},
                          Case{"--png last.png good.pen out.gif", "last.png"}}) {
        for (const char* name : {"out.gif", "last.png"}) {
            ASSERT_TRUE(write_file(name, "an earlier export"));
            ASSERT_EQ(::chmod(name, 0666), 0);
        }
        ASSERT_EQ(::chmod(c.kept, 0444), 0);
        std::vector<std::string> args = {"--hold", "0.5"};
        for (size_t at = 0, end = 0; end != std::string::npos; at = end + 1) {
            end = std::string(c.args).find(' ', at);
            args.push_back(std::string(c.args).substr(at, end - at));
        }
        OtherUserRun r = run_as_other_user("inkexport", args);
        if (!r.skip.empty()) GTEST_SKIP() << r.skip;
        EXPECT_EQ(r.status, 1) << c.args << ": " << r.err;
        EXPECT_EQ(r.err,
                  std::string("inkexport: cannot write ") + c.kept + ": Permission denied\n");
        for (const char* name : {"out.gif", "last.png"}) {
            EXPECT_EQ(read_file(name), "an earlier export") << c.args << ": " << name;
        }
        EXPECT_EQ(strays({"good.pen", "out.gif", "last.png"}), std::vector<std::string>{});
        // Writable, the same file is replaced.
        ASSERT_EQ(::chmod(c.kept, 0666), 0);
        r = run_as_other_user("inkexport", args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_NE(read_file(c.kept), "an earlier export") << c.args;
    }
}

TEST(ExportProgram, WritesQuietlyAndAnswersHelpAndVersion) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("good.pen", {{10, 10, PEN_FLAG_DOWN}, {12, 12, PEN_FLAG_DOWN}});
    ASSERT_TRUE(write_file("out.gif", "an earlier export"));
    ProgramRun r = run_inkexport("--hold 0.5 good.pen out.gif");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // not a terminal: no progress bar
    EXPECT_EQ(r.out, "");
    GifSummary gif = decode_gif("out.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.images.size(), 2u);
    EXPECT_EQ(strays({"good.pen", "out.gif"}), std::vector<std::string>{});
    struct stat st {};
    ASSERT_EQ(::stat("out.gif", &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "readable like any new file, not private to its maker";

    ProgramRun help = run_inkexport("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: inkexport [options] FILE.pen OUT.gif"), std::string::npos);
    for (const char* option : {"--speed", "--idle-limit", "--hold", "--loop", "--once", "--scale",
                               "--png", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    ProgramRun version = run_inkexport("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("inkexport ", 0), 0u) << version.out;
}

}  // namespace
