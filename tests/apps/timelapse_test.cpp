// inkexport's timelapse and framing: a drawing given a length shows at each frame the picture
// of the sample the frame's end reaches on its scaled time line, made at once as penframe makes
// it; the finished picture first; the picture centred on frames of other shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/gif_decode.h"
#include "apps/inkexport/export.h"
#include "apps/inkexport/timeline.h"
#include "apps/pen/pen.h"
#include "apps/support/export_fixture.h"
#include "apps/support/pen_fixture.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/data_files.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "platform/inspect.h"
#include "platform/power.h"
#include "support/display_fixture.h"

namespace {

// Nanoseconds, the unit of idle_limit_ns and length_ns in TimelineSettings.
constexpr uint64_t SECOND = 1000000000;
// Some sums below have 60 retraces a second written into them (cs * 6 / 10 and samples * 100 /
// 60), so they must change along with this rate.
constexpr int HZ = EXPORT_RETRACE_HZ;

// --- The time line --------------------------------------------------------------------------

TEST(TimelapseTimeline, ReplayFramesRiseToTheSpeedOneKeyAFrame) {
    // One replay and what its frames should be: the samples taken once each frame is shown, and
    // the speed that frame ran at.
    struct Case {
        uint32_t samples;
        int speed;
        std::vector<uint32_t> taken;
        std::vector<int> speeds;
    };
    // The replay begins at speed 1 and a frame reads one key, so the first frame is at most at
    // speed 2. For 10 samples at speed 3 the frames take 2, then 3 and 3, then the 2 that are
    // left: 2, 5, 8, 10. A single sample asked at speed 3 is therefore shown at speed 2, and no
    // samples give no frames.
    const Case cases[] = {
        {4, 1, {1, 2, 3, 4}, {1, 1, 1, 1}},
        {7, 2, {2, 4, 6, 7}, {2, 2, 2, 2}},
        {10, 3, {2, 5, 8, 10}, {2, 3, 3, 3}},
        {1, 3, {1}, {2}},
        {0, 2, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> taken;
        std::vector<int> speeds;
        for (const ReplayFrame& f : replay_frames(c.samples, c.speed)) {
            taken.push_back(f.taken);
            speeds.push_back(f.speed);
        }
        EXPECT_EQ(taken, c.taken) << c.samples << " at " << c.speed;
        EXPECT_EQ(speeds, c.speeds) << c.samples << " at " << c.speed;
    }
}

// As many frames as the export's replay presents, at each speed.
TEST(TimelapseTimeline, ReplayFramesAreTheReplaysRetraces) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::vector<PenRecord> samples = drawing();
    save_recording("hello.pen", samples);
    for (int speed = 1; speed <= 3; ++speed) {
        int retraces = 0;
        // replay() joins retraces with identical pictures into one run, so the number of runs can
        // be below the number of frames. The retraces of the runs have to be added up.
        for (const Presented& p : replay("hello.pen", speed)) retraces += p.retraces;
        EXPECT_EQ(size_t(retraces), replay_frames(uint32_t(samples.size()), speed).size())
            << "speed " << speed;
    }
}

TEST(TimelapseTimeline, RunsCutScaledAndShownAtTheirEnds) {
    // The division drops a fraction, and the 1 added puts the length just above a retrace instead
    // of just below. Four of them are 66666668 ns, which is 4.0000001 retraces and rounds to 4.
    constexpr uint64_t RETRACE = SECOND / HZ + 1;  // rounds to one retrace
    struct Case {
        const char* name;
        // One entry a retrace of the uncut drawing: 1 begins a new run (a new picture), 0 goes on
        // with the run before.
        std::vector<bool> changed;
        uint64_t idle_limit_ns, length_ns;
        bool stretch;
        // Both in retraces: the drawing after its pauses are cut, and the output after it is
        // scaled to the length.
        int64_t drawing, output;
        std::vector<size_t> shown;  // the run of each retrace of the output
    };
    // The output's retrace end shows the run at drawing retrace end × drawing / output, rounded
    // up. For 5 retraces in 2, end 1 reaches 2.5, so the third retrace (run 2), and end 2 reaches
    // the fifth (run 4). Pauses are cut before scaling: in the last case run 0 goes from 4
    // retraces to 2, which leaves 5, and the single retrace of output ends on run 3.
    const Case cases[] = {
        {"own_length", {1, 1, 1, 1}, 0, 0, false, 4, 4, {0, 1, 2, 3}},
        {"shorter_keeps_its_speed", {1, 1, 1, 1}, 0, SECOND, false, 4, 4, {0, 1, 2, 3}},
        {"as_long_kept", {1, 1, 1}, 0, 3 * RETRACE, true, 3, 3, {0, 1, 2}},
        {"stretched", {1, 1}, 0, 4 * RETRACE, true, 2, 4, {0, 0, 1, 1}},
        {"compressed_ends_on_the_last", {1, 1, 1, 1, 1, 1}, 0, 3 * RETRACE, false, 6, 3, {1, 3, 5}},
        {"compressed_unevenly", {1, 1, 1, 1, 1}, 0, 2 * RETRACE, false, 5, 2, {2, 4}},
        {"pause_cut", {1, 0, 0, 0, 0, 0, 1}, 2 * RETRACE, 0, false, 3, 3, {0, 0, 1}},
        {"last_pause_cut", {1, 1, 0, 0, 0}, RETRACE, 0, false, 2, 2, {0, 1}},
        {"pause_cut_then_compressed",
         {1, 0, 0, 0, 1, 1, 1},
         2 * RETRACE,
         1 * RETRACE,
         false,
         5,
         1,
         {3}},
    };
    for (const Case& c : cases) {
        TimelineSettings s;
        s.idle_limit_ns = c.idle_limit_ns;
        s.length_ns = c.length_ns;
        s.stretch = c.stretch;
        const ScaledTimeline t = scaled_timeline(c.changed, s, HZ);
        EXPECT_EQ(t.drawing, c.drawing) << c.name;
        EXPECT_EQ(t.output, c.output) << c.name;
        std::vector<size_t> shown;
        size_t run = 0;
        // Ends count from 1 up to and including t.output, since a retrace is judged by where it
        // ends. Each call is handed the run found by the call before it.
        for (int64_t end = 1; end <= t.output; ++end)
            shown.push_back(run = run_shown_at(t, end, run));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

// --- Exports --------------------------------------------------------------------------------

// A long drawing without a pause: rows of stamps one pixel apart, each stamp a new picture.
std::vector<PenRecord> long_drawing(int samples) {
    std::vector<PenRecord> s;
    // Sample 600 starts the second row at (10, 26), and the 12000 samples used below fill 20 rows
    // down to y = 314. That stays inside the picture, and no sample falls on (0, 0), which would
    // clear the canvas.
    for (int i = 0; i < samples; ++i)
        s.push_back({10 + i % 600, 10 + 16 * (i / 600), PEN_FLAG_DOWN});
    return s;
}

// A machine of its own with the display open and `pen` in memory, for pictures made at once.
class Composer {
public:
    // The steps depend on each other in this order, and && stops at the first that fails, leaving
    // ok_ false. Callers must check ok() before asking for a picture.
    explicit Composer(const std::string& pen) {
        pc::Config config;
        config.host = pc::HostKind::headless;
        config.idle_timeout_ms = 0;
        pc::BootFailure failure;
        ok_ = pc::boot(config, failure) && gfx_open(0x101) == 0 &&
              load_sprite_bank(data_file_path("pen.ani").c_str()) == 1 &&
              load_pen_file(pen.c_str()) == 0;
    }
    // Undoes the constructor in reverse, with the power last because the display belongs to the
    // machine. It also runs after a constructor that stopped half way.
    ~Composer() {
        free_sprite_bank();
        gfx_close();
        pc::power_off();
    }
    bool ok() const { return ok_; }
    // The picture penframe makes of `taken` samples.
    const uint8_t* picture(uint32_t taken) {
        // The pointer returned is the back buffer itself, so the next picture overwrites it; copy
        // the bytes to keep them. Speed 1 is passed because the picture's status line shows the
        // speed.
        draw_replay_picture(taken, 1);
        return screen.back;
    }

private:
    bool ok_ = false;
};

// Takes the list by value, so putting the program's name in front as argv[0] leaves the caller's
// list alone. A parse error is reported with EXPECT, as ASSERT cannot be used in a function that
// returns a value.
ExportOptions options_of(std::vector<const char*> args) {
    args.insert(args.begin(), "inkexport");
    ExportOptions o;
    std::string error;
    EXPECT_EQ(parse_options(int(args.size()), args.data(), o, error), OptionsResult::run) << error;
    return o;
}

// The pictures of a GIF as palette indices, through the writer's map of its colours.
std::vector<std::vector<uint8_t>> gif_pictures(const std::string& path, const ExportReport& r,
                                               GifSummary& gif) {
    std::vector<std::vector<uint8_t>> pictures;
    // The GIF has its own numbering of colours. palette_of turns it back into the indices of the
    // screen's palette, so the result compares directly with a back buffer or a PNG. The report
    // must come from the export that wrote this very GIF.
    gif = decode_gif(path, [&](size_t, const GifImageInfo&, const GifPicture& p) {
        std::vector<uint8_t> v(p.indices.size());
        for (size_t i = 0; i < v.size(); ++i) v[i] = r.output.palette_of[p.indices[i]];
        pictures.push_back(std::move(v));
    });
    return pictures;
}

// The playing time of the whole GIF in hundredths of a second, the hold on the last frame
// included.
uint64_t total_cs(const GifSummary& gif) {
    uint64_t cs = 0;
    for (const GifImageInfo& image : gif.images) cs += uint64_t(image.delay_cs);
    return cs;
}

TEST(Timelapse, EveryFrameOfALongDrawingIsThePictureAtItsSample) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    constexpr int N = 12000;  // 200 s at speed 1
    save_recording("long.pen", long_drawing(N));
    ExportOptions o = options_of({"--length", "15", "long.pen", "long.gif"});
    std::string error;
    ExportReport report;
    ASSERT_EQ(export_recording(o, false, error, &report), EXPORT_OK) << error;

    // Each frame shows the sample its end reaches: the retrace `end` of the 900 in 15 s
    // (found from the hundredths before it, as each retrace ends on another hundredth), the
    // sample end × N / 900, rounded up.
    constexpr int RETRACES = 15 * HZ;
    // The pictures to compare with are made here from the recording alone, independently of the
    // exported file.
    Composer composer("long.pen");
    ASSERT_TRUE(composer.ok());
    const size_t size = size_t(640) * 480;
    uint64_t cs = 0;
    uint32_t sample_before = 0;
    struct Checked {
        uint32_t sample;
        std::vector<uint8_t> picture;
    };
    std::vector<Checked> checked;  // the first, one of the middle, the last: for penframe itself
    GifSummary gif =
        decode_gif("long.gif", [&](size_t n, const GifImageInfo& info, const GifPicture& p) {
            EXPECT_GE(info.delay_cs, 2) << "frame " << n;
            cs += uint64_t(info.delay_cs);
            // Hundredths to retraces is × 0.6, rounded to the nearest: 3 hundredths give 23 / 10 =
            // 2 retraces. The last frame's delay includes the hold, so its 1800 hundredths would
            // give 1080, and the minimum brings that back to 900.
            const int64_t end = std::min<int64_t>(RETRACES, int64_t(cs * 6 + 5) / 10);
            // Division rounded up: end 1 gives (12000 + 899) / 900 = 14 samples, end 2 gives 27,
            // and end 900 gives exactly 12000.
            const uint32_t sample = uint32_t((end * N + RETRACES - 1) / RETRACES);
            // Strictly rising, so no frame repeats a picture. A failing ASSERT in here leaves only
            // this callback, not the test.
            ASSERT_GT(sample, sample_before) << "frame " << n;
            sample_before = sample;
            const uint8_t* want = composer.picture(sample);
            std::vector<uint8_t> got(size);
            for (size_t i = 0; i < size; ++i) got[i] = report.output.palette_of[p.indices[i]];
            ASSERT_EQ(std::memcmp(got.data(), want, size), 0)
                << "frame " << n << " is not the picture of " << sample << " samples";
            // Three pictures are kept rather than all of the hundreds. The buffer is moved away,
            // so this must stay after the comparison.
            if (n == 0 || n == 200 || sample == N) checked.push_back({sample, std::move(got)});
        });
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(sample_before, uint32_t(N));
    // The last frame is left out because its delay also carries the hold. Two retraces are 3.3
    // hundredths, which can come to 4 once the ends are rounded to whole hundredths.
    for (size_t i = 0; i + 1 < gif.images.size(); ++i) {
        EXPECT_LE(gif.images[i].delay_cs, 4) << "frame " << i << ": at most two retraces";
    }
    EXPECT_EQ(total_cs(gif), 1500u + 300u);  // the length and the hold

    // Fewer would mean that the GIF has no frame 200 or never reaches the last sample.
    ASSERT_EQ(checked.size(), 3u);
    for (const Checked& c : checked) {
        std::string err;
        ASSERT_EQ(run_program("penframe", {"long.pen", std::to_string(c.sample), "frame.png"}, "",
                              {}, &err),
                  0)
            << err;
        pc::Frame frame;
        ASSERT_TRUE(pc::read_png("frame.png", frame));
        EXPECT_EQ(frame.pixels, c.picture) << "penframe long.pen " << c.sample;
    }
}

// Stamps brought on from an earlier picture give the picture made at once.
TEST(Timelapse, PicturesBroughtOnAreThePicturesMadeAtOnce) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("hello.pen", drawing());
    Composer composer("hello.pen");
    ASSERT_TRUE(composer.ok());
    const uint32_t steps[][2] = {{0, 1}, {0, 60}, {30, 31}, {60, 125}, {125, 190}, {100, 400}};
    for (const auto& [from, to] : steps) {
        for (int speed : {1, 3}) {
            draw_replay_picture(from, speed);
            draw_replay_samples(from, to, speed);
            // A copy is needed, since the picture made at once is drawn into the same back buffer.
            const std::vector<uint8_t> brought(screen.back, screen.back + screen.size);
            draw_replay_picture(to, speed);
            EXPECT_EQ(std::memcmp(brought.data(), screen.back, screen.size), 0)
                << from << " to " << to << " at " << speed;
        }
    }
}

// What an export's GIF shows, beside the plain export of the same recording.
TEST(Timelapse, ShorterDrawingsKeepTheirSpeedAndTheResultComesFirst) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::vector<PenRecord> samples = drawing();
    save_recording("hello.pen", samples);
    std::string error;
    ExportReport plain_report;
    ASSERT_EQ(export_recording(options_of({"hello.pen", "plain.gif"}), false, error, &plain_report),
              EXPORT_OK)
        << error;
    GifSummary plain;
    const std::vector<std::vector<uint8_t>> plain_pictures =
        gif_pictures("plain.gif", plain_report, plain);
    ASSERT_TRUE(plain.ok) << plain.error;
    const uint64_t plain_cs = total_cs(plain);
    // Retraces to hundredths, rounded to the nearest by the 30: 90 samples would be 150, plus 300
    // for the hold. The totals expected below build on this sum, so the test stops here if it is
    // off.
    ASSERT_EQ(plain_cs, (samples.size() * 100 + 30) / 60 + 300);  // a sample a retrace, the hold

    struct Case {
        const char* name;
        std::vector<const char*> args;
        uint64_t first_cs;  // of the finished picture first; 0 for none
        uint64_t total_cs;  // 0: the export without --length, byte for byte
    };
    // Kept at its own speed, a drawing is the export without --length: its frames, the pauses
    // the idle limit cuts (when it is whole retraces), the speed its status line shows.
    const Case cases[] = {
        {"longer_length_kept", {"--length", "60"}, 0, 0},
        {"kept_with_pauses_cut", {"--idle-limit", "0.25", "--length", "60"}, 0, 0},
        {"kept_at_speed_3_every_frame",
         {"--speed", "3", "--min-delay", "0", "--length", "4"},
         0,
         0},
        {"stretched", {"--length", "60", "--stretch"}, 0, 6000 + 300},
        {"shortened", {"--length", "1.5"}, 0, 150 + 300},
        {"result_first", {"--result-first", "0.5"}, 50, 50 + plain_cs},
        {"result_first_shortened",
         {"--result-first", "2", "--length", "3", "--hold", "0.5"},
         200,
         200 + 300 + 50},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = c.args;
        // The PNG is asked for in every case, and it leaves the GIF's bytes as they are: same.gif
        // below is written without one and must still be equal.
        args.insert(args.end(), {"--png", "last.png", "hello.pen", "out.gif"});
        ExportReport report;
        ASSERT_EQ(export_recording(options_of(args), false, error, &report), EXPORT_OK)
            << c.name << ": " << error;
        if (c.total_cs == 0) {
            std::vector<const char*> without;
            // Steps over the arguments in pairs, an option and its value. A case with total_cs 0
            // may therefore not contain an option without a value, such as --stretch.
            for (size_t i = 0; i < c.args.size(); i += 2) {
                if (std::string(c.args[i]) != "--length") {
                    without.insert(without.end(), {c.args[i], c.args[i + 1]});
                }
            }
            without.insert(without.end(), {"hello.pen", "same.gif"});
            ASSERT_EQ(export_recording(options_of(without), false, error, nullptr), EXPORT_OK)
                << c.name << ": " << error;
            EXPECT_TRUE(read_file("out.gif") == read_file("same.gif")) << c.name;
            continue;
        }
        GifSummary gif;
        const std::vector<std::vector<uint8_t>> pictures = gif_pictures("out.gif", report, gif);
        ASSERT_TRUE(gif.ok) << c.name << ": " << gif.error;
        // For result_first_shortened that is 2 s of the finished picture, 3 s of drawing and half
        // a second of hold: 200 + 300 + 50 = 550.
        EXPECT_EQ(total_cs(gif), c.total_cs) << c.name;
        // The last frame is the finished picture, as the PNG.
        pc::Frame last;
        ASSERT_TRUE(pc::read_png("last.png", last));
        EXPECT_EQ(pictures.back(), plain_pictures.back()) << c.name;
        EXPECT_EQ(last.pixels, plain_pictures.back()) << c.name;
        // With the result first, the second picture must already be the drawing under way, or the
        // finished picture would merely have been shown twice. Without it, the export must not
        // open on the finished picture.
        if (c.first_cs) {
            EXPECT_EQ(uint64_t(gif.images[0].delay_cs), c.first_cs) << c.name;
            EXPECT_EQ(pictures[0], plain_pictures.back()) << c.name;
            ASSERT_GT(pictures.size(), 2u);
            EXPECT_NE(pictures[1], plain_pictures.back()) << c.name << ": then the drawing";
        } else {
            EXPECT_NE(pictures[0], plain_pictures.back()) << c.name;
        }
        // The case with --min-delay 0 has already left through the continue above, so the lower
        // bound of 2 holds for every case that gets here.
        for (size_t i = 0; i < gif.images.size(); ++i) {
            EXPECT_GE(gif.images[i].delay_cs, 2) << c.name << " frame " << i;
        }
    }
}

TEST(Timelapse, FramesOfEachShapeHoldThePictureCentredOnTheBackground) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("hello.pen", drawing());
    std::string error;
    ASSERT_EQ(export_recording(
                  options_of({"--hold", "0.2", "--png", "plain.png", "hello.pen", "plain.gif"}),
                  false, error, nullptr),
              EXPORT_OK)
        << error;
    // The unframed export is the reference for all shapes, both for its pixels and for its
    // colours.
    pc::Frame plain;
    ASSERT_TRUE(pc::read_png("plain.png", plain));
    // The frame is the smallest whole multiple of the ratio that holds the picture. For 9:16, 71 ×
    // 9 = 639 is too narrow, so it is 72 × 9 = 648 by 72 × 16 = 1152, and the picture sits at (648
    // - 640) / 2 = 4 and (1152 - 480) / 2 = 336. Scale 2 doubles all four numbers.
    struct Case {
        const char* ratio;
        const char* scale;
        const char* background;
        int width, height;  // of the GIF
        int x, y;           // of the picture on it
    };
    const Case cases[] = {
        {"1:1", "1", "7", 640, 640, 0, 80},       {"9:16", "1", "15", 648, 1152, 4, 336},
        {"16:9", "1", "0", 864, 486, 112, 3},     {"4:3", "1", "9", 640, 480, 0, 0},
        {"9:16", "2", "200", 1296, 2304, 8, 672},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.ratio) + " at " + c.scale;
        ExportReport report;
        ASSERT_EQ(export_recording(options_of({"--hold", "0.2", "--frame", c.ratio, "--background",
                                               c.background, "--scale", c.scale, "--png",
                                               "framed.png", "hello.pen", "framed.gif"}),
                                   false, error, &report),
                  EXPORT_OK)
            << name << ": " << error;
        const int s = std::atoi(c.scale);
        const uint8_t background = uint8_t(std::atoi(c.background));
        // The last frame of the GIF, in exact colours, and the PNG, in palette indices.
        GifPicture last;
        // Each frame overwrites the one before, so the last one remains when decoding ends.
        GifSummary gif = decode_gif(
            "framed.gif", [&](size_t, const GifImageInfo&, const GifPicture& p) { last = p; });
        ASSERT_TRUE(gif.ok) << name << ": " << gif.error;
        EXPECT_EQ(gif.width, c.width) << name;
        EXPECT_EQ(gif.height, c.height) << name;
        pc::Frame png;
        ASSERT_TRUE(pc::read_png("framed.png", png));
        ASSERT_EQ(png.width, c.width) << name;
        ASSERT_EQ(png.height, c.height) << name;
        int wrong = 0;
        for (int y = 0; y < c.height && wrong == 0; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Position relative to the picture's corner, still in scaled pixels. Whether it is
                // inside must be settled before dividing by s: at scale 2, x = 7 gives px = -1,
                // and -1 / 2 is 0 in C++, which would pass for the first column.
                const int px = x - c.x, py = y - c.y;
                const bool inside = px >= 0 && py >= 0 && px < 640 * s && py < 480 * s;
                const uint8_t want =
                    inside ? plain.pixels[size_t(py / s) * 640 + size_t(px / s)] : background;
                const size_t at = size_t(y) * c.width + size_t(x);
                wrong += png.pixels[at] != want;
                // The GIF is compared as colours, since its indices are its own: the three DAC
                // entries of the wanted index, brought to 8 bits.
                for (int k = 0; k < 3; ++k) {
                    wrong += last.rgb[at * 3 + k] != pc::dac_to_8bit(plain.dac[want * 3 + k]);
                }
                // Reports only the first wrong pixel of a case. The break ends the row, and the
                // outer loop stops because wrong is no longer 0.
                if (wrong) {
                    ADD_FAILURE() << name << ": pixel " << x << "," << y;
                    break;
                }
            }
        }
    }
}

}  // namespace
