// The video formats' encoders and qualities: plain facts, in every build (the page's too,
// whose exporter parses the same options but makes no videos).
#include "apps/inkexport/video_writer.h"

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
