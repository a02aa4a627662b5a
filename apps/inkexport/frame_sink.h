// Where the export's frames go: the GIF writer and the video writer are both frame sinks, so
// that the export drives either the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/inkexport/picture.h"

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
    // Starts an output of width × height frames. False, with the reason in error, when it
    // cannot be written.
    virtual bool begin(int width, int height) = 0;
    // A frame of width × height palette indices with its 768 six-bit DAC values, shown from
    // t_ns (times never go back; an earlier time counts as the same one). `changed`, when not
    // null, holds every pixel where it differs from the frame given before, so that only it is
    // compared and copied. False on failure.
    virtual bool add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                           const FrameRect* changed) = 0;
    // The last frame is shown until end_ns and then held; the output is finished. False when
    // there was no frame at all or writing failed.
    virtual bool end(uint64_t end_ns) = 0;
    // Releases an output that will not be finished (after a failure); nothing more is written.
    virtual void abandon() = 0;
    virtual SinkSummary summary() const = 0;

    std::string error;  // why the last call failed
};

// A sink that frames every frame (framed_place) before it goes on to `inner`, which gets
// frames of the canvas's size. Only what changed is copied onto the canvas.
class FramedSink final : public FrameSink {
public:
    FramedSink(FrameSink& inner, const Framing& framing) : inner(inner), framing(framing) {}
    bool begin(int width, int height) override;
    bool add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                   const FrameRect* changed) override;
    bool end(uint64_t end_ns) override;
    void abandon() override;
    SinkSummary summary() const override { return inner.summary(); }

private:
    bool passed(bool ok);  // takes the inner sink's error when it failed
    FrameSink& inner;
    Framing framing;
    FramedPlace place;
    int width = 0, height = 0;  // of the frames given
    std::vector<uint8_t> canvas;
    bool first = true;
};
