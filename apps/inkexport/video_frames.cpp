// The video's time line and the encoder's picture, shared by the native and the page's writer.
#include "apps/inkexport/video_frames.h"

#include <algorithm>
#include <cstring>

#include "apps/pen/idle_limit.h"

namespace {

// The length of a stretch of `ticks` retraces on the video's time line.
// The idle limit counts in whole retraces, at least one.
int64_t shortened(const VideoWriter& w, int64_t ticks) {
    const uint64_t limit_ns = w.settings.timeline.idle_limit_ns;
    return idle_shortened(ticks, limit_ns > 0 ? std::max<int64_t>(1, video_ticks_of(limit_ns)) : 0);
}

}  // namespace

void video_start(VideoWriter& w, int frame_width, int frame_height) {
    w.error.clear();
    w.frames_encoded = 0;
    w.duration_ticks = 0;
    w.has_frame = w.header_written = false;
    w.width = frame_width;
    w.height = frame_height;
}

int64_t video_ticks_of(uint64_t ns) {
    return int64_t(((unsigned __int128){ns} * VIDEO_TICKS_PER_SECOND + 500000000) / 1000000000);
}

std::string video_size_refused(const VideoWriter& w, VideoPixels pixels) {
    const int scale = w.settings.timeline.scale;
    const int64_t out_w = int64_t(w.width) * scale, out_h = int64_t(w.height) * scale;
    if (w.width < 1 || w.height < 1 || scale < 1 || out_w > 16384 || out_h > 16384 ||
        (pixels == VideoPixels::yuv420 && (out_w % 2 || out_h % 2))) {
        return "a video cannot hold frames of " + std::to_string(out_w) + " x " +
               std::to_string(out_h) + " pixels";
    }
    return "";
}

void video_planes_start(VideoWriter& w) {
    const int s = w.settings.timeline.scale;
    const size_t area = size_t(w.width) * s * size_t(w.height) * s;
    for (std::vector<uint8_t>& plane : w.planes) plane.clear();
    if (w.pixels == VideoPixels::rgb24) {
        w.planes[0].assign(area * 3, 0);
        return;
    }
    const size_t chroma = w.pixels == VideoPixels::yuv420 ? area / 4 : area;
    w.planes[0].assign(area, 0);
    w.planes[1].assign(chroma, 0);
    w.planes[2].assign(chroma, 0);
}

FrameRect video_frame_part(VideoWriter& w, const uint8_t* dac, const FrameRect* changed,
                           bool& new_colours) {
    FrameRect r{0, 0, w.width, w.height};
    if (changed && w.has_frame && std::memcmp(dac, w.dac, sizeof w.dac) == 0) {
        // Clipped to the frame, so that a caller's slip never reaches beyond the picture.
        r = rect_clip(*changed, w.width, w.height);
    }
    new_colours = r.w == w.width && r.h == w.height;
    if (new_colours) std::memcpy(w.dac, dac, sizeof w.dac);
    return r;
}

void video_paint(VideoWriter& w, const uint8_t* pixels, const FrameRect& r) {
    const int s = w.settings.timeline.scale, out_w = w.width * s;
    auto index_at = [&](int x, int y) { return pixels[size_t(y / s) * w.width + size_t(x / s)]; };
    int x0 = r.x * s, x1 = (r.x + r.w) * s, y0 = r.y * s, y1 = (r.y + r.h) * s;
    const VideoPixels format = w.pixels;
    if (format == VideoPixels::rgb24) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = w.planes[0].data() + (size_t(y) * out_w + size_t(x0)) * 3;
            for (int x = x0; x < x1; ++x, out += 3) {
                const uint8_t i = index_at(x, y);
                out[0] = w.colours[0][i];
                out[1] = w.colours[1][i];
                out[2] = w.colours[2][i];
            }
        }
        return;
    }
    if (format == VideoPixels::gbrp) {
        static constexpr int PLANE_OF[3] = {2, 0, 1};  // R, G, B into planes G, B, R
        for (int y = y0; y < y1; ++y) {
            for (int k = 0; k < 3; ++k) {
                uint8_t* out = w.planes[PLANE_OF[k]].data() + size_t(y) * out_w;
                for (int x = x0; x < x1; ++x) out[x] = w.colours[k][index_at(x, y)];
            }
        }
        return;
    }
    // 4:2:0: every luma sample its pixel's, every chroma sample the mean of its 2 × 2 pixels.
    x0 &= ~1;
    y0 &= ~1;
    x1 += x1 & 1;
    y1 += y1 & 1;
    const int chroma_w = out_w / 2;
    for (int y = y0; y < y1; y += 2) {
        uint8_t* luma = w.planes[0].data() + size_t(y) * out_w;
        uint8_t* u = w.planes[1].data() + size_t(y / 2) * chroma_w;
        uint8_t* v = w.planes[2].data() + size_t(y / 2) * chroma_w;
        for (int x = x0; x < x1; x += 2) {
            const uint8_t a = index_at(x, y), b = index_at(x + 1, y);
            const uint8_t c = index_at(x, y + 1), d = index_at(x + 1, y + 1);
            luma[x] = w.colours[0][a];
            luma[x + 1] = w.colours[0][b];
            luma[x + out_w] = w.colours[0][c];
            luma[x + 1 + out_w] = w.colours[0][d];
            auto mean = [&](const uint8_t* of) {
                return uint8_t((of[a] + of[b] + of[c] + of[d] + 2) / 4);
            };
            u[x / 2] = mean(w.colours[1]);
            v[x / 2] = mean(w.colours[2]);
        }
    }
}

int64_t video_place_frame(VideoWriter& w, uint64_t t_ns) {
    int64_t tick = video_ticks_of(t_ns);
    int64_t pts = 0;
    if (w.has_frame) {
        // Two frames never share a retrace: a time going back counts as the next retrace.
        const int64_t run = shortened(w, std::max<int64_t>(1, tick - w.last_tick));
        pts = w.last_pts + run;
        w.duration_of[w.last_pts] = run;
        tick = std::max(tick, w.last_tick + 1);
    }
    w.has_frame = true;
    w.last_tick = tick;
    w.last_pts = pts;
    return pts;
}

int64_t video_place_end(VideoWriter& w, uint64_t end_ns) {
    const int64_t run = shortened(w, std::max<int64_t>(1, video_ticks_of(end_ns) - w.last_tick));
    const int64_t last = run + video_ticks_of(w.settings.timeline.hold_ns);
    w.duration_ticks = w.last_pts + last;
    if (last <= 1) {
        w.duration_of[w.last_pts] = last;
        return -1;
    }
    // The last picture again in the retrace before the end: a frame's length shows only in the
    // container's duration, where a re-encode or a decoder that times frames by their steps
    // never looks (the MP4 takes its last step from the last frame in decoding order, the
    // WebM's blocks have none), so without it the hold would be lost there.
    w.duration_of[w.last_pts] = last - 1;
    w.last_pts += last - 1;
    w.duration_of[w.last_pts] = 1;
    return w.last_pts;
}
