// What both video writers share, the native one over libavcodec and the page's over the
// browser's encoder: the video's time line of retraces and the picture in the encoder's pixels,
// so that the page's video has the native one's frames at the native one's times.
#pragma once

#include <cstdint>
#include <string>

#include "apps/inkexport/picture.h"
#include "apps/inkexport/video_writer.h"

// A new video of frame_width × frame_height frames: no error, no frames, nothing begun yet.
void video_start(VideoWriter& w, int frame_width, int frame_height);

// Nanoseconds to the nearest retrace.
int64_t video_ticks_of(uint64_t ns);

// Why a video cannot hold frames of the writer's size at its scale in `pixels`; "" when it can.
std::string video_size_refused(const VideoWriter& w, VideoPixels pixels);

// Makes the planes for frames of the writer's size at its scale, in w.pixels, all zero.
void video_planes_start(VideoWriter& w);

// The part of the planes a frame with `dac` brings up to date: all of it for the first frame
// and whenever the DAC changed (then taken into w.dac, and `new_colours` is true: w.colours
// are to be made again), else `changed` clipped to the frame (all of it when null).
FrameRect video_frame_part(VideoWriter& w, const uint8_t* dac, const FrameRect* changed,
                           bool& new_colours);

// Brings the planes up to `pixels` inside `r` (frame pixels), each enlarged scale × scale.
void video_paint(VideoWriter& w, const uint8_t* pixels, const FrameRect& r);

// The frame shown from `t_ns` on the video's time line: its presentation time in ticks. The
// frame before lasts until it (w.duration_of).
int64_t video_place_frame(VideoWriter& w, uint64_t t_ns);

// The end: the last frame lasts until `end_ns` and then the hold. Sets w.duration_ticks and the
// durations left; returns the presentation time at which the last picture is to be encoded
// once more, or -1 when it is not.
int64_t video_place_end(VideoWriter& w, uint64_t end_ns);
