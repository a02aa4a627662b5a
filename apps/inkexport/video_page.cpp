// The video writer of the page: the same time line and picture as the native writer
// (video_frames.h), each frame given as 4:2:0 planes to the page's Module.videoSink
// (web/video-export.js), which encodes it with the browser's encoder and writes the file. The
// file inkexport names stays empty: the page takes the video from the sink.
//
// Encoding goes on while the replay runs: whenever the sink is busy (starting its encoder, or
// with frames queued) the export yields until it is not, so that memory stays bounded.
#include <emscripten.h>

#include <cmath>
#include <cstdlib>

#include "apps/inkexport/video_frames.h"
#include "apps/inkexport/video_writer.h"
#include "platform/inspect.h"

namespace {

// clang-format off
EM_JS(int, sink_begin, (int format, int width, int height, int crf, int key_every), {
    const sink = Module.videoSink;
    if (!sink) return 0;
    sink.begin(format ? "webm" : "mp4", width, height, crf, key_every);
    return 1;
});
EM_JS(void, sink_frame, (const uint8_t* y, const uint8_t* u, const uint8_t* v, double pts), {
    Module.videoSink.frame(HEAPU8, y, u, v, pts);
});
EM_JS(void, sink_end, (double again, double duration), {
    Module.videoSink.end(again, duration);
});
EM_JS(void, sink_abandon, (), {
    if (Module.videoSink) Module.videoSink.abandon();
});
EM_JS(int, sink_busy, (), {
    return Module.videoSink.busy() ? 1 : 0;
});
// The sink's failure as a new C string for free(), or null while there is none.
EM_JS(char*, sink_failure, (), {
    const error = Module.videoSink.error;
    if (!error) return 0;
    const size = lengthBytesUTF8(error) + 1;
    const text = _malloc(size);
    stringToUTF8(error, text, size);
    return text;
});
// clang-format on

bool fail(VideoWriter& w, const std::string& what) {
    w.error = what;
    return false;
}

// Yields until the sink is ready for more; false, with its reason, once it has failed.
bool sink_ready(VideoWriter& w) {
    for (;;) {
        if (char* failure = sink_failure()) {
            w.error = failure;
            std::free(failure);
            return false;
        }
        if (!sink_busy()) return true;
        emscripten_sleep(1);
    }
}

// BT.709 in limited range, as the native writer's 4:2:0: the palette's entries as Y, U, V.
void make_colours(VideoWriter& w) {
    constexpr double KR = 0.2126, KB = 0.0722, KG = 1 - KR - KB;
    for (int i = 0; i < 256; ++i) {
        const double r = pc::dac_to_8bit(w.dac[i * 3]) / 255.0;
        const double g = pc::dac_to_8bit(w.dac[i * 3 + 1]) / 255.0;
        const double b = pc::dac_to_8bit(w.dac[i * 3 + 2]) / 255.0;
        const double y = KR * r + KG * g + KB * b;
        w.colours[0][i] = uint8_t(std::lround(16 + 219 * y));
        w.colours[1][i] = uint8_t(std::lround(128 + 224 * (b - y) / (2 * (1 - KB))));
        w.colours[2][i] = uint8_t(std::lround(128 + 224 * (r - y) / (2 * (1 - KR))));
    }
}

}  // namespace

VideoWriter::~VideoWriter() {
    abandon();
}

bool VideoWriter::begin(int frame_width, int frame_height) {
    abandon();
    video_start(*this, frame_width, frame_height);
    if (settings.lossless) return fail(*this, "the page makes no lossless videos");
    pixels = VideoPixels::yuv420;
    const std::string refused = video_size_refused(*this, pixels);
    if (!refused.empty()) return fail(*this, refused);
    video_planes_start(*this);
    const int crf = settings.crf >= 0 ? settings.crf : video_crf_default(settings.format);
    const int s = settings.timeline.scale;
    if (!sink_begin(settings.format == VideoFormat::webm, width * s, height * s, crf,
                    VIDEO_KEY_FRAME_FRAMES)) {
        return fail(*this, "this page takes no videos");
    }
    header_written = true;
    return sink_ready(*this);
}

bool VideoWriter::add_frame(const uint8_t* frame_pixels, const uint8_t* new_dac, uint64_t t_ns,
                            const FrameRect* changed) {
    if (!header_written) return fail(*this, "the video is not open");
    bool new_colours = false;
    const FrameRect r = video_frame_part(*this, new_dac, changed, new_colours);
    if (new_colours) make_colours(*this);
    const int64_t pts = video_place_frame(*this, t_ns);
    if (r.w > 0) video_paint(*this, frame_pixels, r);
    sink_frame(planes[0].data(), planes[1].data(), planes[2].data(), double(pts));
    ++frames_encoded;
    return sink_ready(*this);
}

bool VideoWriter::end(uint64_t end_ns) {
    if (!header_written) return fail(*this, "the video is not open");
    if (!has_frame) return fail(*this, "there is no frame to write");
    const int64_t again = video_place_end(*this, end_ns);
    if (again >= 0) ++frames_encoded;
    sink_end(double(again), double(duration_ticks));
    header_written = false;
    return sink_ready(*this);
}

void VideoWriter::abandon() {
    if (header_written) sink_abandon();
    header_written = false;
    duration_of.clear();
}
