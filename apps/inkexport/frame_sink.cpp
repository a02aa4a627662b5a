// Framing every frame on its way to the GIF or the video.
#include "apps/inkexport/frame_sink.h"

#include <cstring>

// Copies the inner sink's reason up only on failure; a success leaves any older text in `error`.
bool FramedSink::passed(bool ok) {
    if (!ok) error = inner.error;
    return ok;
}

bool FramedSink::begin(int frame_width, int frame_height) {
    width = frame_width;
    height = frame_height;
    place = framed_place(framing, width, height);
    // The background is laid down once here; later frames overwrite only their own area, so the
    // border around it persists.
    canvas.assign(size_t(place.width) * size_t(place.height), framing.background);
    first = true;
    return passed(inner.begin(place.width, place.height));
}

bool FramedSink::add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                           const FrameRect* changed) {
    // The first frame ignores `changed`, since the canvas holds nothing but background yet.
    const FrameRect r =
        changed && !first ? rect_clip(*changed, width, height) : FrameRect{0, 0, width, height};
    for (int y = r.y; y < r.y + r.h; ++y) {
        // With `place` at (10, 5), pixel (3, 2) of the frame lands in column 13, row 7 of the
        // canvas.
        std::memcpy(
            canvas.data() + size_t(y + place.y) * size_t(place.width) + size_t(r.x + place.x),
            pixels + size_t(y) * size_t(width) + size_t(r.x), size_t(r.w));
    }
    const FrameRect on_canvas{r.x + place.x, r.y + place.y, r.w, r.h};
    const bool whole = first;
    first = false;
    // Null on the first frame makes the inner sink take the border too.
    return passed(inner.add_frame(canvas.data(), dac, t_ns, whole ? nullptr : &on_canvas));
}

bool FramedSink::end(uint64_t end_ns) {
    return passed(inner.end(end_ns));
}

void FramedSink::abandon() {
    inner.abandon();
}
