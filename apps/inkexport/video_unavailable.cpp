// The video writer of a build without libavcodec (the page's): every video fails to begin.
#include "apps/inkexport/video_writer.h"

VideoWriter::~VideoWriter() = default;

bool VideoWriter::begin(int, int) {
    error = "this build makes GIFs only";
    return false;
}

bool VideoWriter::add_frame(const uint8_t*, const uint8_t*, uint64_t, const FrameRect*) {
    error = "no video was begun";
    return false;
}

bool VideoWriter::end(uint64_t) {
    error = "no video was begun";
    return false;
}

void VideoWriter::abandon() {}
