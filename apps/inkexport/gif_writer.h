// Animated GIF from timed 8-bit frames and their 6-bit palettes: pixel-exact, no quantization.
//
// Frames come in as the display presented them, each with the time it appeared. The writer
// holds one frame back, so that a run of identical frames (a pen-up pause, the end of a replay)
// becomes one GIF frame whose delay covers the whole run. Every frame after the first stores
// only the rectangle that changed since the picture before it, and is left in place under the
// next one.
//
// Colours: every colour is the palette's own, each 6-bit level v widened to 8 bits as
// v << 2 | v >> 4, so it comes out exactly; nothing is quantized. The palette's entries are put
// in an order that gives the smallest GIF indices to the colours frames are likely to change
// to: first those the caller names (settings.colour_order), then those of the first frame, most
// used first, then all others in palette order. Each frame's LZW codes are only as wide as its
// largest GIF index needs (a pen stamp in a few colours takes 5-bit codes, not 9-bit ones), and
// the global colour table holds just the named colours, rounded up to a power of two with room
// for the transparent index. A frame that uses a colour beyond it carries all 256, in the same
// order, as a local table. So does a frame with another palette, which is also stored whole,
// because pixels kept from the frame before would still show the old colours.
//
// Transparency: inside the changed rectangle, pixels that did not change are written as the
// transparent index, which lets the compressor treat them as one long run. That index is the
// lowest GIF index that none of the changed pixels takes. When the changed pixels take all 256
// indices there is none to spare: that frame has no transparent index and its unchanged pixels
// are written with their own values, which shows the same picture.
//
// Time: GIF delays count hundredths of a second. The writer keeps the time line in nanoseconds
// and gives each frame its rounded end minus its rounded start, so rounding never adds up: at
// 60 Hz single frames get 2, 1, 2, 2, 1, 2, ... hundredths, and every stretch of frames lasts
// its true length to within half a hundredth. A run longer than the idle limit is shortened to
// it; the last run is shortened the same way and then held for the hold time. A delay beyond the
// 655.35 s one GIF frame can carry continues in 1 × 1 frames that repeat the top-left pixel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/inkexport/frame_sink.h"
#include "apps/inkexport/gif_lzw.h"
#include "apps/inkexport/picture.h"
#include "apps/inkexport/timeline.h"

struct GifFileType;

constexpr int GIF_SCALE_MAX = 16;

struct GifSettings {
    TimelineSettings timeline;
    bool loop = true;  // play over and over; false plays once and stops on the last frame
    // A frame that would be shown for fewer hundredths than this is not written; the next
    // picture takes its time (browsers slow down frames under 2/100 s). 0 writes every frame.
    int min_delay_cs = 0;
    std::vector<uint8_t> colour_order;  // palette indices to give the smallest GIF indices
    // The recording file the GIF shows, carried in it as an application extension after the
    // header (gfx/files/carried_recording.h); empty for none.
    std::vector<uint8_t> recording;
};

// A GIF on `file`, open for writing (the caller closes it after end()). begin() refuses, with
// the reason in error, a size or scale a GIF cannot hold.
struct GifWriter final : FrameSink {
    GifWriter(std::FILE* file, const GifSettings& settings) : settings(settings), file(file) {}
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter() override;

    bool begin(int width, int height) override;
    bool add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                   const FrameRect* changed) override;
    // Writes the held frame, shown until end_ns and then held, and the trailer.
    bool end(uint64_t end_ns) override;
    void abandon() override;
    SinkSummary summary() const override;

    GifSettings settings;
    int width = 0, height = 0;  // of the frames given, before scaling

    // Counts, for reports and tests.
    int frames_in = 0;             // frames given to add_frame
    int frames_written = 0;        // GIF frames written, continuation frames included
    uint64_t duration_cs = 0;      // sum of the delays written
    uint8_t palette_of[256] = {};  // GIF index -> palette index, once the first frame is written

    // The rest is the writer's own.
    std::FILE* file;
    GifFileType* gif = nullptr;
    bool header_written = false;
    uint8_t global_dac[768] = {};
    uint8_t gif_index_of[256] = {};  // palette index -> GIF index
    int global_colours = 256;        // entries in the global table, a power of two
    std::vector<uint8_t> shown;      // the picture after the frames written so far
    uint8_t shown_dac[768] = {};
    bool has_shown = false;
    std::vector<uint8_t> pending;  // the frame held back, not written yet: the last one given
    FrameRect unshown;             // where pending may differ from shown: the rows' spans' box
    // Of each row, the columns [from, to) where pending may differ from shown (none when from
    // >= to): a frame's work is then in proportion to the pixels it changed, not to its box.
    struct Span {
        int from = 0, to = 0;
    };
    std::vector<Span> unshown_rows;
    uint8_t pending_dac[768] = {};
    bool has_pending = false;
    uint64_t pending_since_ns = 0;     // when the held frame appeared
    uint64_t merged_ns = 0;            // time of frames too short to show, merged into the held one
    uint64_t timeline_ns = 0;          // length of the frames written so far
    std::vector<uint8_t> rows;         // the rectangle being written, as GIF indices
    std::vector<bool> unchanged_rows;  // of the rectangle: all transparent
    std::vector<uint8_t> line;         // one scaled row being written
    GifLzw lzw;                        // the frame being compressed
    std::vector<uint8_t> frame_bytes;  // the frame being written, as the file holds it
};

// Delay in hundredths for a stretch of `length_ns` that starts `start_ns` into the time line:
// the rounded end minus the rounded start.
uint64_t gif_delay_cs(uint64_t start_ns, uint64_t length_ns);
