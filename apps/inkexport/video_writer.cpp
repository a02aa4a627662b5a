// Video writer over libavcodec, libavformat and libswscale.
#include "apps/inkexport/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr AVRational TICK = {1, VIDEO_TICKS_PER_SECOND};

std::string av_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool fail(VideoWriter& w, const std::string& what, int code = 0) {
    w.error = code ? what + ": " + av_message(code) : what;
    return false;
}

// Nanoseconds to the nearest retrace.
int64_t ticks_of(uint64_t ns) {
    return int64_t(((unsigned __int128){ns} * VIDEO_TICKS_PER_SECOND + 500000000) / 1000000000);
}

// The length of a stretch of `ticks` retraces on the video's time line.
int64_t shortened(const VideoWriter& w, int64_t ticks) {
    if (w.settings.idle_limit_ns > 0) {
        const int64_t limit = std::max<int64_t>(1, ticks_of(w.settings.idle_limit_ns));
        ticks = std::min(ticks, limit);
    }
    return ticks;
}

AVPixelFormat pixel_format(const VideoSettings& s) {
    if (!s.lossless) return AV_PIX_FMT_YUV420P;
    return s.format == VideoFormat::mp4 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_GBRP;
}

bool encoder_takes(const AVCodec* codec, AVPixelFormat format) {
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == format) return true;
    }
    return false;
}

// Brings the RGB picture up to `pixels` inside `r` (frame pixels), enlarged by the scale.
void paint(VideoWriter& w, const uint8_t* pixels, const FrameRect& r) {
    const int s = w.settings.scale, out_w = w.width * s;
    uint8_t colour[256][3];
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) {
            const uint8_t v = w.dac[i * 3 + k] & 0x3F;
            colour[i][k] = uint8_t((v << 2) | (v >> 4));
        }
    }
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint8_t* from = pixels + size_t(y) * w.width;
        uint8_t* row = w.rgb.data() + (size_t(y) * s * out_w + size_t(r.x) * s) * 3;
        uint8_t* out = row;
        for (int x = r.x; x < r.x + r.w; ++x) {
            const uint8_t* c = colour[from[x]];
            for (int i = 0; i < s; ++i, out += 3) {
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
            }
        }
        const size_t bytes = size_t(r.w) * s * 3;
        for (int i = 1; i < s; ++i) std::memcpy(row + size_t(i) * out_w * 3, row, bytes);
    }
}

// The RGB picture into the encoder's frame.
void fill_frame(VideoWriter& w) {
    AVFrame* f = w.frame;
    const size_t row = size_t(f->width) * 3;
    if (f->format == AV_PIX_FMT_RGB24) {
        for (int y = 0; y < f->height; ++y) {
            std::memcpy(f->data[0] + size_t(y) * f->linesize[0], w.rgb.data() + y * row, row);
        }
    } else if (f->format == AV_PIX_FMT_GBRP) {
        for (int y = 0; y < f->height; ++y) {
            const uint8_t* in = w.rgb.data() + y * row;
            uint8_t* g = f->data[0] + size_t(y) * f->linesize[0];
            uint8_t* b = f->data[1] + size_t(y) * f->linesize[1];
            uint8_t* r = f->data[2] + size_t(y) * f->linesize[2];
            for (int x = 0; x < f->width; ++x, in += 3) {
                r[x] = in[0];
                g[x] = in[1];
                b[x] = in[2];
            }
        }
    } else {
        const uint8_t* planes[4] = {w.rgb.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(row), 0, 0, 0};
        sws_scale(w.convert, planes, strides, 0, f->height, f->data, f->linesize);
    }
}

// Writes the waiting packets, in order, as far as their durations are known.
bool write_waiting(VideoWriter& w) {
    while (!w.waiting.empty()) {
        AVPacket* p = w.waiting.front();
        auto known = w.duration_of.find(p->pts);
        if (known == w.duration_of.end()) return true;
        p->duration = known->second;
        w.duration_of.erase(known);
        p->stream_index = w.stream->index;
        av_packet_rescale_ts(p, TICK, w.stream->time_base);
        w.waiting.pop_front();
        int code = av_interleaved_write_frame(w.format, p);
        av_packet_free(&p);
        if (code < 0) return fail(w, "cannot write a frame", code);
    }
    return true;
}

// Takes what the encoder has ready after a frame (or after the end, `frame` null).
bool encode(VideoWriter& w, AVFrame* frame) {
    int code = avcodec_send_frame(w.codec, frame);
    if (code < 0) return fail(w, "cannot encode a frame", code);
    for (;;) {
        code = avcodec_receive_packet(w.codec, w.packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
        if (code < 0) return fail(w, "cannot encode a frame", code);
        AVPacket* kept = av_packet_alloc();
        if (!kept) return fail(w, "out of memory");
        av_packet_move_ref(kept, w.packet);
        w.waiting.push_back(kept);
    }
    return write_waiting(w);
}

}  // namespace

const char* video_encoder_for(VideoFormat format, bool lossless) {
    if (format == VideoFormat::webm) return "libvpx-vp9";
    return lossless ? "libx264rgb" : "libx264";
}

int video_crf_max(VideoFormat format) {
    return format == VideoFormat::mp4 ? 51 : 63;
}

int video_crf_default(VideoFormat format) {
    return format == VideoFormat::mp4 ? 20 : 30;
}

const char* video_format_name(VideoFormat format) {
    return format == VideoFormat::mp4 ? "MP4" : "WebM";
}

VideoWriter::~VideoWriter() {
    video_abandon(*this);
}

bool video_begin(VideoWriter& w, const std::string& path, int width, int height,
                 const VideoSettings& settings) {
    video_abandon(w);
    av_log_set_level(AV_LOG_QUIET);  // failures come back as one line of our own
    w.error.clear();
    w.frames_encoded = 0;
    w.duration_ticks = 0;
    w.has_frame = w.header_written = false;
    w.settings = settings;
    w.width = width;
    w.height = height;
    const VideoFormat f = settings.format;
    const std::string name =
        settings.encoder.empty() ? video_encoder_for(f, settings.lossless) : settings.encoder;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        return fail(w, std::string("the installed libavcodec has no ") + name + " encoder, which " +
                           video_format_name(f) + " export needs");
    }
    const AVPixelFormat pixels = pixel_format(settings);
    if (codec->type != AVMEDIA_TYPE_VIDEO || !encoder_takes(codec, pixels)) {
        return fail(
            w, "the encoder " + name + " cannot take " + av_get_pix_fmt_name(pixels) + " pictures");
    }
    const int out_w = width * settings.scale, out_h = height * settings.scale;
    if (width < 1 || height < 1 || settings.scale < 1 || out_w > 16384 || out_h > 16384 ||
        (pixels == AV_PIX_FMT_YUV420P && (out_w % 2 || out_h % 2))) {
        return fail(w, "a video cannot hold frames of " + std::to_string(out_w) + " x " +
                           std::to_string(out_h) + " pixels");
    }

    int code = avformat_alloc_output_context2(&w.format, nullptr,
                                              f == VideoFormat::mp4 ? "mp4" : "webm", path.c_str());
    if (code < 0 || !w.format) return fail(w, "cannot start the video", code);
    w.stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(codec);
    w.packet = av_packet_alloc();
    w.frame = av_frame_alloc();
    if (!w.stream || !w.codec || !w.packet || !w.frame) return fail(w, "out of memory");

    AVCodecContext* c = w.codec;
    c->width = out_w;
    c->height = out_h;
    c->pix_fmt = pixels;
    c->time_base = TICK;
    c->framerate = AVRational{VIDEO_TICKS_PER_SECOND, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->thread_count = 0;  // as many as the encoder finds useful
    if (pixels == AV_PIX_FMT_YUV420P) {
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
    } else {
        c->colorspace = AVCOL_SPC_RGB;
        c->color_range = AVCOL_RANGE_JPEG;
    }
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    const int crf = settings.crf >= 0 ? settings.crf : video_crf_default(f);
    if (f == VideoFormat::mp4) {
        av_dict_set(&options, "preset", "veryfast", 0);
        if (settings.lossless) {
            av_dict_set(&options, "qp", "0", 0);
        } else {
            av_dict_set_int(&options, "crf", crf, 0);
        }
    } else {
        c->bit_rate = 0;  // constant quality
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "4", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        if (settings.lossless) {
            av_dict_set(&options, "lossless", "1", 0);
        } else {
            av_dict_set_int(&options, "crf", crf, 0);
        }
    }
    code = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (code < 0) return fail(w, "cannot start the " + name + " encoder", code);
    code = avcodec_parameters_from_context(w.stream->codecpar, c);
    if (code < 0) return fail(w, "cannot start the video", code);
    w.stream->time_base = TICK;
    w.stream->avg_frame_rate = AVRational{0, 1};  // variable

    w.frame->format = pixels;
    w.frame->width = out_w;
    w.frame->height = out_h;
    code = av_frame_get_buffer(w.frame, 0);
    if (code < 0) return fail(w, "out of memory", code);
    w.rgb.assign(size_t(out_w) * out_h * 3, 0);
    if (pixels == AV_PIX_FMT_YUV420P) {
        // Only the chroma is filtered (the sizes are the same), for which bicubic keeps edges
        // closest.
        w.convert = sws_getContext(out_w, out_h, AV_PIX_FMT_RGB24, out_w, out_h, pixels,
                                   SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!w.convert) return fail(w, "cannot convert the frames for the encoder");
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(w.convert, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    }

    code = avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return fail(w, "cannot create the file", code);
    AVDictionary* muxing = nullptr;
    if (f == VideoFormat::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
    code = avformat_write_header(w.format, &muxing);
    av_dict_free(&muxing);
    if (code < 0) return fail(w, "cannot write the video header", code);
    w.header_written = true;
    return true;
}

bool video_add_frame(VideoWriter& w, const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                     const FrameRect* changed) {
    if (!w.header_written) return fail(w, "the video is not open");
    int64_t tick = ticks_of(t_ns);
    int64_t pts = 0;
    if (w.has_frame) {
        // Two frames never share a retrace: a time going back counts as the next retrace.
        const int64_t run = shortened(w, std::max<int64_t>(1, tick - w.last_tick));
        pts = w.last_pts + run;
        w.duration_of[w.last_pts] = run;
        tick = std::max(tick, w.last_tick + 1);
    }
    FrameRect r{0, 0, w.width, w.height};
    if (changed && w.has_frame && std::memcmp(dac, w.dac, sizeof w.dac) == 0) {
        // Clipped to the frame, so that a caller's slip never reaches beyond the picture.
        const int x0 = std::max(changed->x, 0), y0 = std::max(changed->y, 0);
        const int x1 = std::min(changed->x + changed->w, w.width);
        const int y1 = std::min(changed->y + changed->h, w.height);
        r = changed->w > 0 && x1 > x0 && y1 > y0 ? FrameRect{x0, y0, x1 - x0, y1 - y0}
                                                 : FrameRect{};
    }
    std::memcpy(w.dac, dac, sizeof w.dac);
    if (r.w > 0) paint(w, pixels, r);
    int code = av_frame_make_writable(w.frame);
    if (code < 0) return fail(w, "out of memory", code);
    fill_frame(w);
    w.frame->pts = pts;
    if (!encode(w, w.frame)) return false;
    w.has_frame = true;
    w.last_tick = tick;
    w.last_pts = pts;
    ++w.frames_encoded;
    return true;
}

bool video_end(VideoWriter& w, uint64_t end_ns) {
    if (!w.header_written) return fail(w, "the video is not open");
    if (!w.has_frame) return fail(w, "there is no frame to write");
    const int64_t run = shortened(w, std::max<int64_t>(1, ticks_of(end_ns) - w.last_tick));
    const int64_t last = run + ticks_of(w.settings.hold_ns);
    w.duration_of[w.last_pts] = last;
    w.duration_ticks = w.last_pts + last;
    if (!encode(w, nullptr)) return false;
    if (!w.waiting.empty()) return fail(w, "the encoder lost track of a frame");
    int code = av_write_trailer(w.format);
    if (code < 0) return fail(w, "cannot finish the video", code);
    w.header_written = false;
    if (w.format->pb->error < 0) return fail(w, "cannot write the video", w.format->pb->error);
    code = avio_closep(&w.format->pb);
    if (code < 0) return fail(w, "cannot write the video", code);
    video_abandon(w);
    return true;
}

void video_abandon(VideoWriter& w) {
    for (AVPacket* p : w.waiting) av_packet_free(&p);
    w.waiting.clear();
    w.duration_of.clear();
    if (w.format && w.format->pb) avio_closep(&w.format->pb);
    avformat_free_context(w.format);
    w.format = nullptr;
    w.stream = nullptr;
    avcodec_free_context(&w.codec);
    sws_freeContext(w.convert);
    w.convert = nullptr;
    av_frame_free(&w.frame);
    av_packet_free(&w.packet);
    w.header_written = false;
}
