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

#include "apps/inkexport/stages.h"
#include "apps/inkexport/video_frames.h"
#include "gfx/files/carried_recording.h"
#include "platform/inspect.h"

namespace {

constexpr AVRational TICK = {1, VIDEO_TICKS_PER_SECOND};
// The encoders keep about this many frames' pixels for each thread (measured with x264).
constexpr uint64_t ENCODER_FRAMES_A_THREAD = 16;
constexpr uint64_t ENCODER_MEMORY = uint64_t{512} << 20;

std::string av_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool fail(VideoWriter& w, const std::string& what, int code = 0) {
    w.error = code ? what + ": " + av_message(code) : what;
    return false;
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

// The encoder's values of the 256 palette entries: R, G, B for RGB formats; Y, U, V (4:4:4, so
// that nothing is filtered) from libswscale for YUV.
bool make_colours(VideoWriter& w) {
    uint8_t rgb[2][256 * 3];
    for (int i = 0; i < 256 * 3; ++i) rgb[0][i] = rgb[1][i] = pc::dac_to_8bit(w.dac[i]);
    if (w.codec->pix_fmt != AV_PIX_FMT_YUV420P) {
        for (int i = 0; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) w.colours[k][i] = rgb[0][i * 3 + k];
        }
        return true;
    }
    const uint8_t* in[4] = {rgb[0], nullptr, nullptr, nullptr};
    const int in_strides[4] = {256 * 3, 0, 0, 0};
    uint8_t yuv[3][2][256];
    uint8_t* out[4] = {yuv[0][0], yuv[1][0], yuv[2][0], nullptr};
    const int out_strides[4] = {256, 256, 256, 0};
    if (sws_scale(w.convert, in, in_strides, 0, 2, out, out_strides) != 2) return false;
    for (int k = 0; k < 3; ++k) std::memcpy(w.colours[k], yuv[k][0], 256);
    return true;
}

// The planes into the encoder's frame.
void fill_frame(VideoWriter& w) {
    AVFrame* f = w.frame;
    for (int k = 0; k < 3 && f->data[k]; ++k) {
        const int rows = k > 0 && f->format == AV_PIX_FMT_YUV420P ? f->height / 2 : f->height;
        const size_t row = w.planes[k].size() / size_t(rows);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(f->data[k] + size_t(y) * f->linesize[k], w.planes[k].data() + y * row, row);
        }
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
        int code = 0;
        {
            StageScope write(Stage::write);
            code = av_interleaved_write_frame(w.format, p);
        }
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

// Encodes the picture the planes hold, shown from `pts`.
bool encode_planes(VideoWriter& w, int64_t pts) {
    // Every pixel is written: a frame the encoder still holds gets new buffers, not a copy.
    if (!av_frame_is_writable(w.frame)) {
        const int format = w.frame->format, fw = w.frame->width, fh = w.frame->height;
        av_frame_unref(w.frame);
        w.frame->format = format;
        w.frame->width = fw;
        w.frame->height = fh;
        int code = av_frame_get_buffer(w.frame, 0);
        if (code < 0) return fail(w, "out of memory", code);
    }
    fill_frame(w);
    w.frame->pts = pts;
    if (!encode(w, w.frame)) return false;
    ++w.frames_encoded;
    return true;
}

}  // namespace

VideoWriter::~VideoWriter() {
    abandon();
}

bool VideoWriter::begin(int frame_width, int frame_height) {
    abandon();
    av_log_set_level(AV_LOG_QUIET);  // failures come back as one line of our own
    video_start(*this, frame_width, frame_height);
    const VideoFormat f = settings.format;
    const std::string name =
        settings.encoder.empty() ? video_encoder_for(f, settings.lossless) : settings.encoder;
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder) {
        return fail(*this, std::string("the installed libavcodec has no ") + name +
                               " encoder, which " + video_format_name(f) + " export needs");
    }
    const AVPixelFormat pixels = pixel_format(settings);
    if (encoder->type != AVMEDIA_TYPE_VIDEO || !encoder_takes(encoder, pixels)) {
        return fail(*this, "the encoder " + name + " cannot take " + av_get_pix_fmt_name(pixels) +
                               " pictures");
    }
    this->pixels = pixels == AV_PIX_FMT_YUV420P ? VideoPixels::yuv420
                   : pixels == AV_PIX_FMT_RGB24 ? VideoPixels::rgb24
                                                : VideoPixels::gbrp;
    const std::string refused = video_size_refused(*this, this->pixels);
    if (!refused.empty()) return fail(*this, refused);
    const int scale = settings.timeline.scale;
    const int out_w = width * scale, out_h = height * scale;

    int code = avformat_alloc_output_context2(&format, nullptr,
                                              f == VideoFormat::mp4 ? "mp4" : "webm", path.c_str());
    if (code < 0 || !format) return fail(*this, "cannot start the video", code);
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!stream || !codec || !packet || !frame) return fail(*this, "out of memory");

    AVCodecContext* c = codec;
    c->width = out_w;
    c->height = out_h;
    c->pix_fmt = pixels;
    c->time_base = TICK;
    c->framerate = AVRational{VIDEO_TICKS_PER_SECOND, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    // As many threads as the encoder finds useful, unless every thread's frames together would
    // take more than ENCODER_MEMORY (at --scale 4 the encoder's own choice took 1.4 GB).
    const uint64_t frame_bytes = uint64_t(out_w) * uint64_t(out_h) * 3 / 2;
    const uint64_t threads = ENCODER_MEMORY / (ENCODER_FRAMES_A_THREAD * frame_bytes);
    c->thread_count = threads >= 16 ? 0 : int(std::max<uint64_t>(1, threads));
    c->gop_size = VIDEO_KEY_FRAME_FRAMES;
    // Frames in the order they are shown: an MP4 takes its track's length from the frame it
    // decodes last, which with B-frames is not the last shown, and the hold would be lost there.
    c->max_b_frames = 0;
    if (pixels == AV_PIX_FMT_YUV420P) {
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->chroma_sample_location = AVCHROMA_LOC_CENTER;  // the mean of its 2 x 2 pixels
    } else {
        c->colorspace = AVCOL_SPC_RGB;
        c->color_range = AVCOL_RANGE_JPEG;
    }
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    const int crf = settings.crf >= 0 ? settings.crf : video_crf_default(f);
    if (f == VideoFormat::mp4) {
        av_dict_set(&options, "preset", "veryfast", 0);
        // Flat colours and sharp strokes: without the psycho-visual tuning made for camera
        // pictures the strokes keep closer to their colours (on bench/video_compare.sh's
        // drawing 0.5 dB more PSNR for a quarter more bytes, still half of what x264's defaults
        // make of it at 60 frames a second).
        av_dict_set(&options, "tune", "psnr", 0);
        if (settings.lossless) {
            av_dict_set(&options, "qp", "0", 0);
        } else {
            av_dict_set_int(&options, "crf", crf, 0);
        }
    } else {
        c->bit_rate = 0;  // constant quality
        // libvpx's "good" deadline took five times as long here for a file 7 % smaller.
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "6", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        if (settings.lossless) {
            av_dict_set(&options, "lossless", "1", 0);
            // With threads, libvpx 1.12 writes every tile column but the first into a buffer of
            // its own that a lossless key frame of a busy drawing overruns, and the heap breaks
            // (the ffmpeg program aborts on the same frames). One tile column is written into
            // the frame's own buffer, which is large enough; row-mt still shares the work out
            // (a tenth more time at most, measured on two cores).
            av_dict_set(&options, "tile-columns", "0", 0);
        } else {
            av_dict_set_int(&options, "crf", crf, 0);
        }
    }
    code = avcodec_open2(c, encoder, &options);
    av_dict_free(&options);
    if (code < 0) return fail(*this, "cannot start the " + name + " encoder", code);
    code = avcodec_parameters_from_context(stream->codecpar, c);
    if (code < 0) return fail(*this, "cannot start the video", code);
    stream->time_base = TICK;
    stream->avg_frame_rate = AVRational{0, 1};  // variable

    frame->format = pixels;
    frame->width = out_w;
    frame->height = out_h;
    code = av_frame_get_buffer(frame, 0);
    if (code < 0) return fail(*this, "out of memory", code);
    video_planes_start(*this);
    if (pixels == AV_PIX_FMT_YUV420P) {
        // The palette's colours, one row of 256, converted with the colour matrix.
        convert = sws_getContext(256, 2, AV_PIX_FMT_RGB24, 256, 2, AV_PIX_FMT_YUV444P,
                                 SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!convert) return fail(*this, "cannot convert the frames for the encoder");
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(convert, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    }

    code = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return fail(*this, "cannot create the file", code);
    AVDictionary* muxing = nullptr;
    if (f == VideoFormat::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
    if (!settings.recording.empty()) {
        const std::vector<uint8_t>& r = settings.recording;
        const std::string text = carried_tag_text(carried_payload(r.data(), r.size()));
        av_dict_set(&format->metadata, CARRIED_TAG, text.c_str(), 0);
        // The mov muxer writes a tag of its own name only as a QuickTime metadata key.
        if (f == VideoFormat::mp4)
            av_dict_set(&muxing, "movflags", "+use_metadata_tags", AV_DICT_APPEND);
    }
    code = avformat_write_header(format, &muxing);
    av_dict_free(&muxing);
    if (code < 0) return fail(*this, "cannot write the video header", code);
    header_written = true;
    return true;
}

bool VideoWriter::add_frame(const uint8_t* pixels, const uint8_t* new_dac, uint64_t t_ns,
                            const FrameRect* changed) {
    if (!header_written) return fail(*this, "the video is not open");
    bool new_colours = false;
    const FrameRect r = video_frame_part(*this, new_dac, changed, new_colours);
    if (new_colours && !make_colours(*this)) {
        return fail(*this, "cannot convert the colours for the encoder");
    }
    const int64_t pts = video_place_frame(*this, t_ns);
    if (r.w > 0) video_paint(*this, pixels, r);
    return encode_planes(*this, pts);
}

bool VideoWriter::end(uint64_t end_ns) {
    if (!header_written) return fail(*this, "the video is not open");
    if (!has_frame) return fail(*this, "there is no frame to write");
    const int64_t again = video_place_end(*this, end_ns);
    if (again >= 0 && !encode_planes(*this, again)) return false;
    if (!encode(*this, nullptr)) return false;
    if (!waiting.empty()) return fail(*this, "the encoder lost track of a frame");
    int code = av_write_trailer(format);
    if (code < 0) return fail(*this, "cannot finish the video", code);
    header_written = false;
    if (format->pb->error < 0) return fail(*this, "cannot write the video", format->pb->error);
    code = avio_closep(&format->pb);
    if (code < 0) return fail(*this, "cannot write the video", code);
    abandon();
    return true;
}

void VideoWriter::abandon() {
    for (AVPacket* p : waiting) av_packet_free(&p);
    waiting.clear();
    duration_of.clear();
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    format = nullptr;
    stream = nullptr;
    avcodec_free_context(&codec);
    sws_freeContext(convert);
    convert = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    header_written = false;
}
