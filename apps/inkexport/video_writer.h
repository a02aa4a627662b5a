// MP4 (H.264) and WebM (VP9) from timed 8-bit frames and their 6-bit palettes, through the
// FFmpeg libraries: libavcodec encodes, libavformat writes the file, libswscale turns the
// palette's RGB into the encoder's YUV. The writer keeps the picture in the encoder's own
// pixels at the output's size (each pixel enlarged to scale × scale) and updates it only where
// a frame changed, so that a pen stroke costs the encoder's work and little more.
//
// Time: the time base is one retrace, 1/60 s, and each frame's presentation time is the retrace
// that showed it. Only frames that differ from the one before are given (variable frame rate),
// each lasting until the next; a pause longer than the idle limit is shortened to it, and the
// last frame lasts one retrace more and then the hold, at whose last retrace it is encoded once
// more, so that the end is a frame and not only the container's duration. The idle limit and the
// hold count in whole retraces, rounded to the nearest.
//
// Colours: by default the encoder's usual 4:2:0 (BT.709, limited range; each chroma sample the
// mean of its 2 × 2 pixels), which keeps the picture very close but not exact. Lossless gives every
// pixel's exact colour: H.264 in RGB at qp 0 (High 4:4:4 Predictive), or VP9 lossless in planar RGB
// (profile 1).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/inkexport/frame_sink.h"
#include "apps/inkexport/picture.h"
#include "apps/inkexport/timeline.h"
#include "platform/power.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// One tick of the video's time line is one retrace of the replay.
constexpr int VIDEO_TICKS_PER_SECOND = pc::RETRACE_HZ;
// Videos are enlarged at most this much: 2560 × 1920 from 640 × 480, which players decode.
// Beyond it the encoders took gigabytes (20 GB for H.264 at 16 times) and few players would
// show the result.
constexpr int VIDEO_SCALE_MAX = 4;
// A drawing changes little from frame to frame, so key frames are most of a file: one every
// this many encoded frames (only different pictures are encoded, so often minutes).
constexpr int VIDEO_KEY_FRAME_FRAMES = 600;

// How the picture is kept for the encoder: 4:2:0 YUV planes, packed RGB, or planar G, B, R.
enum class VideoPixels { yuv420, rgb24, gbrp };

enum class VideoFormat { mp4, webm };

struct VideoSettings {
    VideoFormat format = VideoFormat::mp4;
    TimelineSettings timeline;
    int crf = -1;  // constant quality, 0 to video_crf_max; -1: video_crf_default
    bool lossless = false;
    std::string encoder;  // the libavcodec encoder; "" for video_encoder_for's
    // The recording file the video shows, carried in its metadata tag CARRIED_TAG
    // (gfx/files/carried_recording.h); empty for none.
    std::vector<uint8_t> recording;
};

// The encoder a format uses: libx264 (libx264rgb when lossless) or libvpx-vp9.
const char* video_encoder_for(VideoFormat format, bool lossless);
int video_crf_max(VideoFormat format);
int video_crf_default(VideoFormat format);
// "MP4" or "WebM", for messages.
const char* video_format_name(VideoFormat format);

// A video in the file `path`, which begin() creates or truncates. begin() refuses, with the
// reason in error, an encoder the installed libavcodec lacks, a size the codec cannot take, a
// file that cannot be written. Abandoned, the file is left for the caller to remove.
struct VideoWriter final : FrameSink {
    VideoWriter(const std::string& path, const VideoSettings& settings)
        : settings(settings), path(path) {}
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter() override;

    bool begin(int width, int height) override;
    // `t_ns` is a retrace start; the frame is shown until the next one.
    bool add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                   const FrameRect* changed) override;
    bool end(uint64_t end_ns) override;
    void abandon() override;
    SinkSummary summary() const override {
        SinkSummary s;
        s.frames = frames_encoded;
        s.duration = duration_ticks;
        s.units_per_second = VIDEO_TICKS_PER_SECOND;
        return s;
    }

    VideoSettings settings;
    std::string path;
    int width = 0, height = 0;  // of the frames given, before scaling

    // Counts, for reports and tests.
    int frames_encoded = 0;      // frames given to the encoder
    int64_t duration_ticks = 0;  // the length of the video, in retraces

    // The rest is the writer's own.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    VideoPixels pixels = VideoPixels::yuv420;
    std::vector<uint8_t> planes[3];  // the picture at the output's size, in the encoder's pixels
    uint8_t dac[768] = {};           // the palette the planes are painted with
    uint8_t colours[3][256] = {};    // its entries as the encoder's R, G, B or Y, U, V
    bool header_written = false;
    bool has_frame = false;
    int64_t last_tick = 0;  // the retrace that showed the frame given last
    int64_t last_pts = 0;   // its place on the video's time line
    std::unordered_map<int64_t, int64_t> duration_of;  // pts -> duration, once known
    std::deque<AVPacket*> waiting;  // encoded, in order, until their durations are known
};
