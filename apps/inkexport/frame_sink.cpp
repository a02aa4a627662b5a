// The GIF and the video writers behind the one frame sink.
#include "apps/inkexport/frame_sink.h"

#include <cstring>

namespace {

// Adapts the gif_* functions to FrameSink around one GifWriter, whose destructor calls
// gif_abandon, so a sink dropped halfway still releases its giflib handle.
class GifSink : public FrameSink {
public:
    GifSink(std::FILE* file, const GifSettings& settings) : file_(file), settings_(settings) {}
    bool begin(int width, int height) override {
        return gif_begin(w_, file_, width, height, settings_);
    }
    bool add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                   const FrameRect* changed) override {
        // True does not mean written: the writer holds a frame back until a different picture or
        // end() settles its delay, so a write failure can surface a call later.
        return gif_add_frame(w_, pixels, dac, t_ns, changed);
    }
    bool end(uint64_t end_ns) override { return gif_end(w_, end_ns); }
    // Harmless after a successful end(), which leaves no open handle; after a failed one it frees
    // what is still open without writing a trailer.
    void abandon() override { gif_abandon(w_); }
    const std::string& error() const override { return w_.error; }
    SinkSummary summary() const override {
        SinkSummary s;
        s.frames = w_.frames_written;
        // Summed from the rounded delays actually written, in hundredths: 250 means 2.5 seconds.
        s.duration = int64_t(w_.duration_cs);
        s.units_per_second = 100;
        // The writer fills this order with its header, which waits for the first image written.
        std::memcpy(s.palette_of, w_.palette_of, sizeof s.palette_of);
        return s;
    }

private:
    // Borrowed: neither end() nor abandon() closes it.
    std::FILE* file_;
    GifSettings settings_;
    GifWriter w_;
};

class VideoSink : public FrameSink {
public:
    VideoSink(const std::string& path, const VideoSettings& settings)
        : path_(path), settings_(settings) {}
    bool begin(int width, int height) override {
        return video_begin(w_, path_, width, height, settings_);
    }
    bool add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                   const FrameRect* changed) override {
        return video_add_frame(w_, pixels, dac, t_ns, changed);
    }
    bool end(uint64_t end_ns) override { return video_end(w_, end_ns); }
    void abandon() override { video_abandon(w_); }
    const std::string& error() const override { return w_.error; }
    SinkSummary summary() const override {
        SinkSummary s;
        s.frames = w_.frames_encoded;
        s.duration = w_.duration_ticks;
        s.units_per_second = VIDEO_TICKS_PER_SECOND;
        // palette_of keeps its zeros, since no colour table is reported here.
        return s;
    }

private:
    // A copy of its own, because the file is opened only in begin().
    std::string path_;
    VideoSettings settings_;
    VideoWriter w_;
};

}  // namespace

std::unique_ptr<FrameSink> gif_sink(std::FILE* file, const GifSettings& settings) {
    return std::make_unique<GifSink>(file, settings);
}

std::unique_ptr<FrameSink> video_sink(const std::string& path, const VideoSettings& settings) {
    return std::make_unique<VideoSink>(path, settings);
}
