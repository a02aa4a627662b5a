// The video writer of a build without libavcodec (the page's): every video fails to begin.
#include "apps/inkexport/video_writer.h"

VideoWriter::~VideoWriter() = default;

bool video_begin(VideoWriter& w, const std::string&, int, int, const VideoSettings&) {
    w.error = "this build makes GIFs only";
    return false;
}

bool video_add_frame(VideoWriter& w, const uint8_t*, const uint8_t*, uint64_t, const FrameRect*) {
    w.error = "no video was begun";
    return false;
}

bool video_end(VideoWriter& w, uint64_t) {
    w.error = "no video was begun";
    return false;
}

void video_abandon(VideoWriter&) {}
