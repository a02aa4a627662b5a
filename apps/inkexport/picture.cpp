// Following the picture with work proportional to what changed, and framing it.
#include "apps/inkexport/picture.h"

#include <algorithm>
#include <cstring>

FrameRect rect_union(const FrameRect& a, const FrameRect& b) {
    // An empty rectangle lies at 0, 0 by default, so merging it like the others would stretch the
    // union to the origin.
    if (a.w == 0) return b;
    if (b.w == 0) return a;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    // Right and bottom are exclusive: {2, 3, 4, 5} with {5, 1, 2, 2} reaches 7 and 8, giving {2,
    // 1, 5, 7}.
    const int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
    return FrameRect{x, y, right - x, bottom - y};
}

FrameRect rect_clip(const FrameRect& r, int width, int height) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
    if (r.w <= 0 || x1 <= x0 || y1 <= y0) return FrameRect{};
    return FrameRect{x0, y0, x1 - x0, y1 - y0};
}

int first_difference(const uint8_t* a, const uint8_t* b, int from, int width) {
    int x = from;
    for (; x + 8 <= width; x += 8) {
        // Loaded through memcpy because a row may start at any address, aligned to eight or not.
        uint64_t u, v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) break;
    }
    while (x < width && a[x] == b[x]) ++x;
    return x;
}

int last_difference(const uint8_t* a, const uint8_t* b, int to) {
    int x = to;
    // Here x is an exclusive end moving left. The byte loop below finishes the block that
    // differed, or the fewer than eight bytes left; equal rows bring x to 0 and so return -1.
    for (; x >= 8; x -= 8) {
        uint64_t u, v;
        std::memcpy(&u, a + x - 8, 8);
        std::memcpy(&v, b + x - 8, 8);
        if (u != v) break;
    }
    while (x > 0 && a[x - 1] == b[x - 1]) --x;
    return x - 1;
}

FrameRect picture_update(Picture& p, const pc::FrameView& view, bool& dac_changed) {
    const int width = view.width, height = view.height;
    const size_t size = size_t(width) * size_t(height);
    dac_changed = false;
    uint8_t dac[768];
    // Only the low six bits are kept, so a difference in the upper two never counts as a DAC
    // change.
    for (int i = 0; i < 768; ++i) dac[i] = view.dac[i] & 0x3F;
    if (std::memcmp(dac, p.dac, sizeof dac) != 0) {
        std::memcpy(p.dac, dac, sizeof dac);
        dac_changed = true;
    }
    if (width <= 0 || height <= 0 || !view.pixels) return FrameRect{};
    const uint8_t mask = view.dac_mask;
    // A new Picture has width 0, so its first view is taken here; dac_changed is then set even if
    // the entries match.
    if (p.width != width || p.height != height || p.pixels.size() != size) {
        p.width = width;
        p.height = height;
        p.pixels.assign(view.pixels, view.pixels + size);
        if (mask != 0xFF) {
            for (uint8_t& v : p.pixels) v &= mask;
        }
        dac_changed = true;
        return FrameRect{0, 0, width, height};
    }
    // A mask other than all ones is rare (palette tricks): then every row is looked at.
    int first = 0, last = height - 1;
    if (mask == 0xFF) {
        // The range counts pixels across rows, its end exclusive. At width 320, 650 to 1280 gives
        // rows 2 to 3; without the - 1 below, row 4 would be compared too.
        if (view.changed_from >= view.changed_to) return FrameRect{};
        first = int(view.changed_from / uint32_t(width));
        last = int((view.changed_to - 1) / uint32_t(width));
    }
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = first; y <= last; ++y) {
        uint8_t* kept = p.pixels.data() + size_t(y) * width;
        const uint8_t* now = view.pixels + size_t(y) * width;
        int l = 0, r = width - 1;
        if (mask == 0xFF) {
            l = first_difference(kept, now, 0, width);
            if (l == width) continue;
            r = last_difference(kept, now, width);
        } else {
            while (l < width && kept[l] == (now[l] & mask)) ++l;
            // Past this test pixel l is known to differ, so the backward scan needs no bound of
            // its own: it stops at l at the latest.
            if (l == width) continue;
            while (kept[r] == (now[r] & mask)) --r;
        }
        for (int x = l; x <= r; ++x) kept[x] = now[x] & mask;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    if (bottom < 0) return FrameRect{};
    return FrameRect{left, top, right - left + 1, bottom - top + 1};
}

FramedPlace framed_place(const Framing& f, int width, int height) {
    const int a = f.ratio.across, b = f.ratio.down;
    // The smallest multiple that covers both sides, each division rounded up: 320 × 200 in 4:3
    // needs max(80, 67) = 80, a 320 × 240 canvas with the picture at y = 20.
    int k = std::max((width + a - 1) / a, (height + b - 1) / b);
    k += k % 2;  // even sides
    FramedPlace place{a * k, b * k, 0, 0};
    place.x = (place.width - width) / 2;
    place.y = (place.height - height) / 2;
    return place;
}

Picture framed_picture(const Picture& p, const Framing& f) {
    const FramedPlace place = framed_place(f, p.width, p.height);
    Picture out;
    out.width = place.width;
    out.height = place.height;
    std::memcpy(out.dac, p.dac, sizeof out.dac);
    // The background fills the whole canvas first and the rows are copied over it; they fit
    // because framed_place never makes the canvas smaller than the picture.
    out.pixels.assign(size_t(out.width) * size_t(out.height), f.background);
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(out.pixels.data() + size_t(y + place.y) * size_t(out.width) + size_t(place.x),
                    p.pixels.data() + size_t(y) * size_t(p.width), size_t(p.width));
    }
    return out;
}
