// Where the export's frames go: one interface over the GIF and the video writers, so that the
// export drives either the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/inkexport/gif_writer.h"
#include "apps/inkexport/picture.h"
#include "apps/inkexport/video_writer.h"

// What a finished output holds, for reports and tests.
struct SinkSummary {
    int frames = 0;                // frames written (a GIF's continuation frames included)
    int64_t duration = 0;          // the output's length, in units_per_second
    int units_per_second = 0;      // a GIF counts hundredths, a video retraces
    uint8_t palette_of[256] = {};  // a GIF's index -> palette index of its colours; 0 for video
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Starts an output of width × height frames. False, with the reason in error(), when it
    // cannot be written.
    virtual bool begin(int width, int height) = 0;
    // A frame of palette indices with its 768 six-bit DAC values, shown from t_ns; `changed`,
    // when given, holds every pixel where it differs from the frame before. False on failure.
    virtual bool add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                           const FrameRect* changed) = 0;
    // The last frame is shown until end_ns and then held; the output is finished.
    virtual bool end(uint64_t end_ns) = 0;
    // Releases an output that will not be finished; nothing more is written.
    virtual void abandon() = 0;
    // Why the last call failed.
    virtual const std::string& error() const = 0;
    virtual SinkSummary summary() const = 0;
};

// A GIF on `file`, open for writing (the caller closes it after end()).
std::unique_ptr<FrameSink> gif_sink(std::FILE* file, const GifSettings& settings);
// A video in the file `path`, which it creates or truncates.
std::unique_ptr<FrameSink> video_sink(const std::string& path, const VideoSettings& settings);
