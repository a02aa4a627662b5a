// inkexport's videos, decoded again with libavformat and libavcodec: as many frames as the
// replay presented different pictures, each at its retrace, lossless ones in exactly the
// presented colours, the others close to them, as long as the GIF of the same options; and the
// refusals of what a video cannot be, each in one line with nothing left half-written.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/gif_decode.h"
#include "apps/inkexport/export.h"
#include "apps/inkexport/video_writer.h"
#include "apps/support/export_fixture.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

namespace {

constexpr uint64_t SECOND = 1000000000;
constexpr AVRational TICK = {1, VIDEO_TICKS_PER_SECOND};

struct Decoded {
    bool ok = false;
    std::string error;
    std::string codec;
    int width = 0, height = 0;
    std::vector<int64_t> pts;               // in retraces
    std::vector<std::vector<uint8_t>> rgb;  // each frame as RGB24
    int64_t end_ticks = 0;                  // the video's length, in retraces
    int64_t last_packet_end = 0;            // the latest end of a packet, in retraces
};

// Every frame of the video stream of `path`, as RGB24. YUV frames are converted with the
// colour matrix and range they are tagged with; planar RGB is read as it is.
Decoded decode_video(const std::string& path) {
    Decoded d;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        d.error = "cannot open " + path;
        return d;
    }
    const AVCodec* decoder = nullptr;
    int index = -1;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* to_rgb = nullptr;
    AVStream* stream = nullptr;
    auto take = [&]() {
        while (avcodec_receive_frame(codec, frame) == 0) {
            d.pts.push_back(av_rescale_q(frame->best_effort_timestamp, stream->time_base, TICK));
            std::vector<uint8_t> rgb(size_t(frame->width) * frame->height * 3);
            if (frame->format == AV_PIX_FMT_GBRP) {
                for (int y = 0; y < frame->height; ++y) {
                    for (int x = 0; x < frame->width; ++x) {
                        uint8_t* p = rgb.data() + (size_t(y) * frame->width + x) * 3;
                        p[0] = frame->data[2][y * frame->linesize[2] + x];
                        p[1] = frame->data[0][y * frame->linesize[0] + x];
                        p[2] = frame->data[1][y * frame->linesize[1] + x];
                    }
                }
            } else {
                to_rgb = sws_getCachedContext(
                    to_rgb, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                    frame->height, AV_PIX_FMT_RGB24,
                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
                const int matrix =
                    frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
                sws_setColorspaceDetails(
                    to_rgb, sws_getCoefficients(matrix), frame->color_range == AVCOL_RANGE_JPEG,
                    sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
                uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
                int strides[4] = {frame->width * 3, 0, 0, 0};
                sws_scale(to_rgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
            }
            d.rgb.push_back(std::move(rgb));
            d.width = frame->width;
            d.height = frame->height;
        }
    };
    if (avformat_find_stream_info(format, nullptr) < 0 ||
        (index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) < 0) {
        d.error = "no video stream in " + path;
    } else {
        stream = format->streams[index];
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, stream->codecpar);
        d.codec = decoder->name;
        if (avcodec_open2(codec, decoder, nullptr) < 0) d.error = "cannot open the decoder";
        int64_t end = 0;
        while (d.error.empty() && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                end = std::max(end, packet->pts + packet->duration);
                if (avcodec_send_packet(codec, packet) < 0) d.error = "cannot decode";
                take();
            }
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        take();
        // Packets carry the steps between decoding times; the length of the last frame shows
        // only in the stream's (MP4) or the file's (WebM) duration.
        if (stream->duration != AV_NOPTS_VALUE) {
            d.end_ticks = av_rescale_q(stream->duration, stream->time_base, TICK);
        } else if (format->duration != AV_NOPTS_VALUE) {
            d.end_ticks = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, TICK);
        }
        d.last_packet_end = av_rescale_q(end, stream->time_base, TICK);
        d.ok = d.error.empty();
    }
    sws_freeContext(to_rgb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return d;
}

// A presented picture's colours, enlarged `s` times, as RGB24.
std::vector<uint8_t> expected_rgb(const Presented& p, int s) {
    std::vector<uint8_t> rgb(size_t(640) * s * 480 * s * 3);
    for (int y = 0; y < 480 * s; ++y) {
        for (int x = 0; x < 640 * s; ++x) {
            const uint8_t v = p.pixels[size_t(y / s) * 640 + x / s];
            for (int k = 0; k < 3; ++k) {
                rgb[(size_t(y) * 640 * s + x) * 3 + k] = pc::dac_to_8bit(p.dac[v * 3 + k]);
            }
        }
    }
    return rgb;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double e = double(a[i]) - double(b[i]);
        sum += e * e;
    }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// A frame as the ffmpeg program decodes it: its start and length, in retraces.
struct ProgramFrame {
    int64_t pts = 0, duration = 0;
};

// Every frame of `path` as the ffmpeg program decodes it (its per-frame checksum listing), or
// none when the program fails.
std::vector<ProgramFrame> ffmpeg_frames(const std::string& path) {
    std::vector<ProgramFrame> frames;
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f framecrc -";
    FILE* listing = popen(command.c_str(), "r");
    if (!listing) return frames;
    AVRational base = {0, 1};
    char line[512];
    while (std::fgets(line, sizeof line, listing)) {
        int num = 0, den = 0;
        long long dts = 0, pts = 0, duration = 0;
        if (std::sscanf(line, "#tb 0: %d/%d", &num, &den) == 2) {
            base = AVRational{num, den};
        } else if (line[0] != '#' && base.num > 0 &&
                   std::sscanf(line, "0, %lld, %lld, %lld", &dts, &pts, &duration) == 3) {
            frames.push_back({av_rescale_q(pts, base, TICK), av_rescale_q(duration, base, TICK)});
        }
    }
    if (pclose(listing) != 0) frames.clear();
    return frames;
}

// Nanoseconds to retraces, to the nearest.
int64_t ticks(uint64_t ns) {
    return int64_t((ns * VIDEO_TICKS_PER_SECOND + SECOND / 2) / SECOND);
}

struct VideoCase {
    const char* name;
    const char* file;
    int speed, scale;
    bool lossless;
    uint64_t idle_limit_ns, hold_ns;
    const char* codec;  // the decoder that reads it
};

void PrintTo(const VideoCase& c, std::ostream* os) {
    *os << c.name;
}

class VideoRoundTrip : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoRoundTrip, FramesTimesAndColoursAreThePresentedOnes) {
    const VideoCase& c = GetParam();
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("hello.pen", drawing());
    const std::vector<Presented> presented = replay("hello.pen", c.speed);
    ASSERT_GT(presented.size(), 10u);

    ExportOptions options;
    options.input = "hello.pen";
    options.output = c.file;
    options.format = std::string(c.file).ends_with(".mp4") ? OutputFormat::mp4 : OutputFormat::webm;
    options.speed = c.speed;
    options.timeline.scale = c.scale;
    options.lossless = c.lossless;
    options.timeline.idle_limit_ns = c.idle_limit_ns;
    options.timeline.hold_ns = c.hold_ns;
    std::string error;
    ExportReport report;
    ASSERT_EQ(export_recording(options, false, error, &report), EXPORT_OK) << error;
    ExportOptions as_gif = options;
    as_gif.output = "hello.gif";
    as_gif.format = OutputFormat::gif;
    as_gif.lossless = false;
    ExportReport gif_report;
    ASSERT_EQ(export_recording(as_gif, false, error, &gif_report), EXPORT_OK) << error;

    Decoded d = decode_video(c.file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.codec, c.codec);
    EXPECT_EQ(d.width, 640 * c.scale);
    EXPECT_EQ(d.height, 480 * c.scale);
    // Each picture starts where the one before ended on the time line: its own retraces,
    // pauses cut to the idle limit; the last one lasts one retrace more and the hold.
    const int64_t idle = c.idle_limit_ns ? ticks(c.idle_limit_ns) : INT64_MAX;
    std::vector<int64_t> starts;
    int64_t at = 0;
    for (size_t i = 0; i < presented.size(); ++i) {
        starts.push_back(at);
        const uint64_t end_ns =
            i + 1 < presented.size() ? presented[i + 1].t_ns : presented[i].last_t_ns + SECOND / 60;
        at += std::min(ticks(end_ns - presented[i].t_ns), idle);
    }
    at += ticks(c.hold_ns);
    // One frame per different picture, and the last picture again in the last retrace, so that
    // the video ends with a frame and not only with its container's duration.
    std::vector<const Presented*> pictures;
    for (const Presented& p : presented) pictures.push_back(&p);
    if (at - starts.back() > 1) {
        starts.push_back(at - 1);
        pictures.push_back(&presented.back());
    }
    ASSERT_EQ(d.pts, starts);
    EXPECT_EQ(report.output.frames, int(starts.size()));

    double worst_psnr = 99;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::vector<uint8_t> want = expected_rgb(*pictures[i], c.scale);
        if (c.lossless) {
            ASSERT_EQ(d.rgb[i].size(), want.size());
            const size_t first = size_t(
                std::mismatch(want.begin(), want.end(), d.rgb[i].begin()).first - want.begin());
            ASSERT_EQ(first, want.size()) << "frame " << i << ": the first byte that differs";
        } else {
            worst_psnr = std::min(worst_psnr, psnr(d.rgb[i], want));
        }
    }
    EXPECT_GE(worst_psnr, 40.0) << "the closest frame of the default quality";
    EXPECT_EQ(d.end_ticks, at);
    EXPECT_EQ(report.output.units_per_second, VIDEO_TICKS_PER_SECOND);
    EXPECT_EQ(report.output.duration, at);
    // As long as the GIF of the same options, whose delays count hundredths.
    EXPECT_EQ(gif_report.output.units_per_second, 100);
    EXPECT_NEAR(double(at) / VIDEO_TICKS_PER_SECOND, double(gif_report.output.duration) / 100,
                0.005);
    EXPECT_LE(d.last_packet_end, at);

    // Tools that time frames by themselves keep the whole length: the ffmpeg program decodes
    // the last frame at the end of the hold, and a re-encode of it (as a site does with an
    // upload) lasts as long.
    const std::vector<ProgramFrame> decoded = ffmpeg_frames(c.file);
    ASSERT_EQ(decoded.size(), starts.size());
    EXPECT_EQ(decoded.back().pts, starts.back());
    EXPECT_EQ(decoded.back().pts + decoded.back().duration, at);
    const std::string again = std::string("again.") + (c.lossless ? "webm" : "mp4");
    ASSERT_EQ(std::system(
                  ("ffmpeg -nostdin -v error -i " + std::string(c.file) + " -vf scale=64:48 -c:v " +
                   (c.lossless ? "libvpx-vp9 -deadline realtime" : "libx264 -preset ultrafast") +
                   " " + again)
                      .c_str()),
              0);
    const std::vector<ProgramFrame> reencoded = ffmpeg_frames(again);
    ASSERT_FALSE(reencoded.empty());
    EXPECT_NEAR(double(reencoded.back().pts + reencoded.back().duration), double(at), 1.0);

    if (options.format == OutputFormat::mp4) {
        // Made to stream: the index (moov) comes before the frames (mdat).
        const std::string bytes = read_file(c.file);
        const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
        ASSERT_NE(moov, std::string::npos);
        EXPECT_LT(moov, mdat);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoRoundTrip,
    ::testing::Values(VideoCase{"mp4_defaults", "hello.mp4", 1, 1, false, 0, 3 * SECOND, "h264"},
                      VideoCase{"mp4_lossless_speed2_idle_limit", "hello.mp4", 2, 1, true,
                                SECOND / 4, SECOND, "h264"},
                      VideoCase{"mp4_scaled_no_hold", "hello.mp4", 3, 2, false, 0, 0, "h264"},
                      VideoCase{"webm_defaults_idle_limit", "hello.webm", 1, 1, false, SECOND / 10,
                                2 * SECOND, "vp9"},
                      VideoCase{"webm_lossless_scaled", "hello.webm", 3, 2, true, 0, SECOND / 2,
                                "vp9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoProgram, WritesQuietlyAndOnlyTheVideo) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("good.pen", {{10, 10, PEN_FLAG_DOWN}, {12, 12, PEN_FLAG_DOWN}});
    for (const char* out : {"out.mp4", "out.webm", "OUT.MP4"}) {
        ProgramRun r = run_inkexport(std::string("--hold 0.5 good.pen ") + out);
        EXPECT_EQ(r.status, 0) << out << ": " << r.err;
        EXPECT_EQ(r.err, "") << out;  // no encoder chatter, no progress bar off a terminal
        EXPECT_EQ(r.out, "") << out;
        Decoded d = decode_video(out);
        ASSERT_TRUE(d.ok) << out << ": " << d.error;
        EXPECT_EQ(d.pts, (std::vector<int64_t>{0, 1, 31})) << out;
        EXPECT_EQ(d.end_ticks, 2 + 30) << out;
    }
    EXPECT_EQ(strays({"good.pen", "out.mp4", "out.webm", "OUT.MP4"}), std::vector<std::string>{});
    ProgramRun forced = run_inkexport("--format webm good.pen clip.bin");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(decode_video("clip.bin").codec, "vp9");
}

// A timelapse framed for an upright feed, the finished picture first: its video lasts as long
// as its GIF, to the hundredth, in the ffmpeg program too, on the same frame; lossless, the
// finished picture first and last is exactly the GIF's.
TEST(VideoProgram, TimelapsesLastAsLongAsTheirGifs) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("hello.pen", drawing());  // 3.18 s, made to last 0.5
    const std::string options =
        "--length 0.5 --result-first 0.5 --hold 0.5 --frame 9:16 --background 7 hello.pen ";
    ProgramRun r = run_inkexport(options + "out.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<uint8_t>> gif_rgb;
    const GifSummary gif = decode_gif(
        "out.gif",
        [&](size_t, const GifImageInfo&, const GifPicture& p) { gif_rgb.push_back(p.rgb); });
    ASSERT_TRUE(gif.ok) << gif.error;
    int64_t gif_cs = 0;
    for (const GifImageInfo& image : gif.images) gif_cs += image.delay_cs;
    EXPECT_EQ(gif_cs, 50 + 50 + 50);
    EXPECT_EQ(gif.images[0].delay_cs, 50);
    const int64_t length = (50 + 50 + 50) * VIDEO_TICKS_PER_SECOND / 100;
    for (const char* out : {"out.mp4", "out.webm"}) {
        const bool lossless = std::string(out).ends_with(".webm");
        r = run_inkexport(options + (lossless ? "--lossless " : "") + out);
        ASSERT_EQ(r.status, 0) << out << ": " << r.err;
        const Decoded d = decode_video(out);
        ASSERT_TRUE(d.ok) << out << ": " << d.error;
        EXPECT_EQ(d.width, gif.width) << out;
        EXPECT_EQ(d.height, gif.height) << out;
        EXPECT_EQ(d.width, 648) << out;
        EXPECT_EQ(d.height, 1152) << out;
        // The length ffprobe gives the file.
        FILE* probe = popen(("ffprobe -v error -show_entries format=duration -of "
                             "default=noprint_wrappers=1:nokey=1 " +
                             std::string(out))
                                .c_str(),
                            "r");
        ASSERT_NE(probe, nullptr);
        double seconds = -1;
        EXPECT_EQ(std::fscanf(probe, "%lf", &seconds), 1) << out;
        EXPECT_EQ(pclose(probe), 0) << out;
        EXPECT_NEAR(seconds, double(length) / VIDEO_TICKS_PER_SECOND, 0.001) << out;
        EXPECT_NEAR(seconds, double(gif_cs) / 100, 0.005) << out;
        const std::vector<ProgramFrame> frames = ffmpeg_frames(out);
        ASSERT_FALSE(frames.empty()) << out;
        EXPECT_EQ(frames.back().pts + frames.back().duration, length) << out;
        // A player that believes the track's own length (the MP4's) shows the whole hold too.
        EXPECT_EQ(d.end_ticks, length) << out << ": the track's length";
        ASSERT_GE(d.pts.size(), 2u) << out;
        EXPECT_EQ(d.pts[0], 0) << out;
        EXPECT_EQ(d.pts[1], 30) << out << ": the drawing after the finished picture";
        if (lossless) {
            EXPECT_EQ(d.rgb.front(), gif_rgb.front()) << out;
            EXPECT_EQ(d.rgb.back(), gif_rgb.back()) << out;
        }
    }
    // The same of a plain replay whose encoder reorders its last frames: the MP4's track lasts
    // to the end of the hold.
    r = run_inkexport("--hold 1 " + std::string(INK_SOURCE_DIR) + "/examples/hello.pen plain.mp4");
    ASSERT_EQ(r.status, 0) << r.err;
    const Decoded plain = decode_video("plain.mp4");
    ASSERT_TRUE(plain.ok) << plain.error;
    const std::vector<ProgramFrame> frames = ffmpeg_frames("plain.mp4");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(plain.end_ticks, frames.back().pts + frames.back().duration) << "the track's length";
}

// A busy drawing: a random walk of the pen, always down, in steps of up to 30 pixels each way,
// turned back at the edges, so that its stamps soon cover the picture with fine detail.
std::vector<PenRecord> random_walk(int samples) {
    std::vector<PenRecord> s;
    uint64_t seed = 5;
    auto step = [&] {
        seed = (seed * 1103515245 + 12345) % (uint64_t{1} << 31);
        return int((seed * 61) >> 31) - 30;
    };
    int x = 320, y = 240;
    auto turn_back = [](int v, int max) { return v < 0 ? -v : v > max ? 2 * max - v : v; };
    for (int i = 0; i < samples; ++i) {
        x = turn_back(x + step(), 639);
        y = turn_back(y + step(), 459);
        s.push_back({x, y, PEN_FLAG_DOWN});
    }
    return s;
}

// Lossless WebM of a long, busy drawing: its key frames are the largest frames any export
// writes, and the encoder once broke its heap on them (a crash at the key frame after frame
// 1,800 of this one, the shortest drawing found to show it).
TEST(VideoProgram, LosslessWebmOfABusyDrawingIsWhole) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("walk.pen", random_walk(5600));
    ProgramRun r = run_inkexport("--lossless --speed 3 walk.pen walk.webm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(strays({"walk.pen", "walk.webm"}), std::vector<std::string>{});
    // One frame for every picture, as the GIF that keeps every frame holds them, and the last
    // picture again at the end of the hold.
    r = run_inkexport("--min-delay 0 --speed 3 walk.pen walk.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    const GifSummary gif = decode_gif("walk.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_GT(gif.images.size(), 1800u);
    EXPECT_EQ(ffmpeg_frames("walk.webm").size(), gif.images.size() + 1);
}

struct VideoRefusal {
    const char* name;
    std::string args;
    int status;
    const char* says;  // part of the one-line message
    int limit_kb = 0;  // a disk this full
};

TEST(VideoProgram, RefusesWithOneLineAndLeavesNothing) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("good.pen", drawing());
    // One sample: its MP4 fits in 4 KB, its picture at scale 4 does not.
    save_recording("dot.pen", {{10, 10, PEN_FLAG_DOWN}});
    for (const char* old : {"old.gif", "old.mp4", "old.webm"}) {
        ASSERT_TRUE(write_file(old, "an earlier export"));
    }
    const std::vector<std::string> files = {"good.pen", "dot.pen", "old.gif", "old.mp4",
                                            "old.webm"};
    const VideoRefusal cases[] = {
        {"unknown_extension", "good.pen out.avi", 2, "cannot tell the format of out.avi"},
        {"no_extension", "good.pen out", 2, "name it .gif, .mp4 or .webm"},
        {"unknown_format", "--format avi good.pen out.mp4", 2, "--format must be gif, mp4"},
        {"loop_for_mp4", "--loop good.pen out.mp4", 2, "--loop is for GIFs, not for MP4"},
        {"once_for_webm", "good.pen out.webm --once", 2, "--once is for GIFs, not for WebM"},
        {"min_delay_for_mp4", "--min-delay 0.02 good.pen out.mp4", 2, "--min-delay is for GIFs"},
        {"gif_forced_by_format", "--format mp4 --loop good.pen out.gif", 2, "--loop is for GIFs"},
        {"crf_for_gif", "--crf 20 good.pen out.gif", 2, "--crf is for videos"},
        {"lossless_for_gif", "--lossless good.pen out.gif", 2, "--lossless is for videos"},
        {"crf_beyond_h264", "--crf 52 good.pen out.mp4", 2, "--crf must be from 0 to 51 for MP4"},
        {"crf_beyond_vp9", "--crf 64 good.pen out.webm", 2, "--crf must be from 0 to 63 for WebM"},
        {"crf_beyond_both", "--crf 100 good.pen out.mp4", 2,
         "--crf must be from 0 to 51 for MP4, not '100'"},
        {"format_in_capitals", "--format MP4 --crf 52 good.pen out.bin", 2,
         "--crf must be from 0 to 51 for MP4"},
        {"scale_beyond_video", "--scale 5 good.pen out.mp4", 2,
         "--scale must be from 1 to 4 for MP4"},
        {"crf_and_lossless", "--crf 10 --lossless good.pen out.webm", 2, "do not go together"},
        {"output_folder_missing", "good.pen nowhere/out.mp4", 1, "cannot write nowhere/out.mp4"},
        {"output_is_a_device", "--format mp4 good.pen /dev/full", 1, "not a regular file"},
        {"disk_full_gif", "--min-delay 0 good.pen old.gif", 1, "cannot write old.gif: ", 4},
        {"disk_full_mp4", "--lossless good.pen old.mp4", 1, "cannot write old.mp4: ", 4},
        {"disk_full_webm", "--lossless good.pen old.webm", 1, "cannot write old.webm: ", 4},
        {"disk_full_png", "--scale 4 --png shot.png dot.pen old.mp4", 1,
         "cannot write shot.png: ", 4},
    };
    for (const VideoRefusal& c : cases) {
        ProgramRun r = run_inkexport(c.args, c.limit_kb);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        if (c.limit_kb > 0) {
            EXPECT_NE(r.err.find("File too large"), std::string::npos) << c.name << ": " << r.err;
        }
        EXPECT_EQ(r.err.rfind("inkexport: ", 0), 0u) << c.name << ": " << r.err;
        ASSERT_FALSE(r.err.empty()) << c.name;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_EQ(strays(files), std::vector<std::string>{}) << c.name;
        for (const char* old : {"old.gif", "old.mp4", "old.webm"}) {
            EXPECT_EQ(read_file(old), "an earlier export") << c.name << ": " << old;
        }
    }
}

// An encoder the installed libavcodec lacks (named through the options, as a build without
// libx264 or libvpx would lack the real one): the reason names it, and nothing is written.
TEST(VideoExport, MissingEncoderIsNamedAndNothingIsWritten) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    save_recording("good.pen", {{10, 10, PEN_FLAG_DOWN}});
    ASSERT_TRUE(write_file("old.mp4", "an earlier export"));
    for (OutputFormat format : {OutputFormat::mp4, OutputFormat::webm}) {
        ExportOptions options;
        options.input = "good.pen";
        options.output = "old.mp4";
        options.format = format;
        options.png = "last.png";
        options.encoder = "no-such-encoder";
        std::string error;
        EXPECT_EQ(export_recording(options, false, error), EXPORT_FAILED);
        EXPECT_EQ(error, std::string("cannot write old.mp4: the installed libavcodec has no "
                                     "no-such-encoder encoder, which ") +
                             (format == OutputFormat::mp4 ? "MP4" : "WebM") + " export needs");
        EXPECT_EQ(strays({"good.pen", "old.mp4"}), std::vector<std::string>{});
        EXPECT_EQ(read_file("old.mp4"), "an earlier export");
    }
    // The encoders the formats use are all there in this build.
    for (const char* name : {"libx264", "libx264rgb", "libvpx-vp9"}) {
        EXPECT_NE(avcodec_find_encoder_by_name(name), nullptr) << name;
    }
}

}  // namespace
