// Animated GIF writer: frame differencing, merged runs, drift-free delays. giflib writes the
// header and the trailer; each frame's bytes are the writer's own, written at once (giflib's
// set-up of its own compressor, a frame's worth of small writes, cost more than the frame).
#include "apps/inkexport/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "apps/inkexport/gif_lzw.h"
#include "apps/inkexport/stages.h"
#include "apps/pen/idle_limit.h"
#include "gfx/files/carried_recording.h"
#include "platform/inspect.h"

namespace {

constexpr uint64_t NS_PER_CS = 10000000;
constexpr uint64_t DELAY_MAX_CS = 65535;  // the GIF's 16-bit delay field

using Rect = FrameRect;

// The colour table of the first `count` GIF indices as the file holds it, red, green and blue
// of each, the DAC's entries widened to 8 bits, GIF index g holding palette entry
// palette_of[g].
void colour_table(const uint8_t* dac, const uint8_t* palette_of, int count, uint8_t* out) {
    for (int g = 0; g < count; ++g) {
        const uint8_t* c = dac + palette_of[g] * 3;
        for (int i = 0; i < 3; ++i) *out++ = pc::dac_to_8bit(c[i]);
    }
}

// The same as a giflib colour map (a power of two of entries); null without memory.
ColorMapObject* colour_map(const uint8_t* dac, const uint8_t* palette_of, int count) {
    uint8_t table[768];
    colour_table(dac, palette_of, count, table);
    GifColorType colours[256];
    for (int g = 0; g < count; ++g) {
        colours[g].Red = table[g * 3];
        colours[g].Green = table[g * 3 + 1];
        colours[g].Blue = table[g * 3 + 2];
    }
    return GifMakeMapObject(count, colours);
}

// Bits of the smallest LZW code size that holds `largest` (GIF allows 2 to 8).
int code_bits(int largest) {
    int bits = 2;
    while ((1 << bits) <= largest) ++bits;
    return bits;
}

// The order of the colour table: the caller's colours, then the first frame's by use, then
// the rest. Returns how many of them the caller and the first frame named.
int choose_order(GifWriter& w, const uint8_t* first_frame) {
    bool placed[256] = {};
    int next = 0;
    auto place = [&](uint8_t index) {
        if (placed[index]) return;
        placed[index] = true;
        w.palette_of[next++] = index;
    };
    for (uint8_t index : w.settings.colour_order) place(index);
    uint64_t uses[256] = {};
    const size_t size = size_t(w.width) * w.height;
    for (size_t i = 0; i < size; ++i) ++uses[first_frame[i]];
    int by_use[256];
    for (int i = 0; i < 256; ++i) by_use[i] = i;
    std::stable_sort(by_use, by_use + 256, [&](int a, int b) { return uses[a] > uses[b]; });
    for (int i : by_use) {
        if (uses[i] > 0) place(uint8_t(i));
    }
    const int named = next;
    for (int i = 0; i < 256; ++i) place(uint8_t(i));
    for (int g = 0; g < 256; ++g) w.gif_index_of[w.palette_of[g]] = uint8_t(g);
    return named;
}

// Why the last write to a file failed (errno), 0 when none did: giflib keeps only its own code.
#ifdef __EMSCRIPTEN__
int write_failure = 0;  // the page's module has one thread, and no thread-local storage
#else
thread_local int write_failure = 0;
#endif

// giflib's output function; with no file (an abandoned GIF) the bytes go nowhere.
int write_to_file(GifFileType* gif, const GifByteType* bytes, int size) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    if (!file) return size;
    StageScope write(Stage::write);
    size_t written = std::fwrite(bytes, 1, size_t(size), file);
    if (written < size_t(size)) write_failure = errno ? errno : EIO;
    return static_cast<int>(written);
}

bool fail(GifWriter& w, const char* what) {
    int code = w.gif ? w.gif->Error : 0;
    const char* reason = write_failure ? std::strerror(write_failure)
                         : code        ? GifErrorString(code)
                                       : nullptr;
    w.error = std::string(what) + (reason ? std::string(": ") + reason : std::string());
    return false;
}

// The smallest rectangle holding every pixel where the held frame differs from the picture
// shown, which it may only in the rows' spans; w = 0 when it differs nowhere.
Rect changed_rect(const GifWriter& w) {
    const uint8_t* a = w.pending.data();
    const uint8_t* b = w.shown.data();
    const size_t row = size_t(w.width);
    int top = -1, bottom = -1, left = w.width, right = -1;
    for (int y = w.unshown.y; y < w.unshown.y + w.unshown.h; ++y) {
        const GifWriter::Span span = w.unshown_rows[size_t(y)];
        if (span.from >= span.to) continue;
        const uint8_t* pa = a + y * row;
        const uint8_t* pb = b + y * row;
        if (std::memcmp(pa + span.from, pb + span.from, size_t(span.to - span.from)) == 0) {
            continue;  // most rows of a frame's rectangle
        }
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first_difference(pa, pb, span.from, span.to));
        right = std::max(right, last_difference(pa, pb, span.to));
    }
    if (top < 0) return Rect{};
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// The columns of row `y` of `r` where the held frame may differ from the picture shown.
GifWriter::Span span_within(const GifWriter& w, int y, const Rect& r) {
    const GifWriter::Span span = w.unshown_rows[size_t(y)];
    return {std::max(span.from, r.x), std::min(span.to, r.x + r.w)};
}

// The lowest GIF index that no changed pixel of the rectangle takes, or NO_TRANSPARENT_COLOR.
int spare_index(const GifWriter& w, const uint8_t* now, const uint8_t* before, const Rect& r) {
    bool used[256] = {};
    for (int y = r.y; y < r.y + r.h; ++y) {
        const GifWriter::Span span = span_within(w, y, r);
        if (span.from >= span.to) continue;
        const uint8_t* pn = now + size_t(y) * w.width;
        const uint8_t* pb = before + size_t(y) * w.width;
        for (int x = first_difference(pn, pb, span.from, span.to); x < span.to;
             x = first_difference(pn, pb, x + 1, span.to)) {
            used[w.gif_index_of[pn[x]]] = true;
        }
    }
    for (int i = 0; i < 256; ++i) {
        if (!used[i]) return i;
    }
    return NO_TRANSPARENT_COLOR;
}

// The recording's payload as an application extension: the identifier, then sub-blocks of at
// most 255 bytes.
bool write_recording(GifWriter& w) {
    const std::vector<uint8_t>& r = w.settings.recording;
    const std::vector<uint8_t> payload = carried_payload(r.data(), r.size());
    if (EGifPutExtensionLeader(w.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(w.gif, 11, CARRIED_GIF_APPLICATION) != GIF_OK) {
        return false;
    }
    for (size_t at = 0; at < payload.size(); at += 255) {
        const int n = int(std::min<size_t>(255, payload.size() - at));
        if (EGifPutExtensionBlock(w.gif, n, payload.data() + at) != GIF_OK) return false;
    }
    return EGifPutExtensionTrailer(w.gif) == GIF_OK;
}

bool write_header(GifWriter& w, const uint8_t* dac, const uint8_t* first_frame) {
    // The global table holds the colours named so far and one index more for transparency.
    w.global_colours = std::min(256, 1 << code_bits(choose_order(w, first_frame)));
    EGifSetGifVersion(w.gif, true);
    ColorMapObject* map = colour_map(dac, w.palette_of, w.global_colours);
    if (!map) return fail(w, "out of memory");
    int width = w.width * w.settings.timeline.scale, height = w.height * w.settings.timeline.scale;
    bool ok = EGifPutScreenDesc(w.gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) return fail(w, "cannot write the GIF header");
    if (w.settings.loop) {
        // NETSCAPE2.0 application extension: loop count 0, for ever.
        const uint8_t loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(w.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(w.gif, 11, "NETSCAPE2.0") != GIF_OK ||
            EGifPutExtensionBlock(w.gif, 3, loop) != GIF_OK ||
            EGifPutExtensionTrailer(w.gif) != GIF_OK) {
            return fail(w, "cannot write the GIF header");
        }
    }
    if (!w.settings.recording.empty() && !write_recording(w)) {
        return fail(w, "cannot write the GIF header");
    }
    std::memcpy(w.global_dac, dac, 768);
    w.header_written = true;
    return true;
}

// One GIF frame: the rectangle `r` of `now`, with pixels equal to `before` written as
// `transparent` (unless it is NO_TRANSPARENT_COLOR), shown for `delay_cs`.
bool write_image(GifWriter& w, const uint8_t* now, const uint8_t* before, const uint8_t* dac,
                 const Rect& r, int transparent, uint64_t delay_cs) {
    // The frame's pixels as GIF indices, unchanged ones transparent, row by row. With a frame
    // before, pixels differ only in the rows' spans (the picture shown is `before`).
    const int s = w.settings.timeline.scale;
    // Only grown: a resize after a smaller frame would clear what this one writes anyway.
    if (w.rows.size() < size_t(r.w) * r.h) w.rows.resize(size_t(r.w) * r.h);
    int largest = transparent == NO_TRANSPARENT_COLOR ? 0 : transparent;
    w.unchanged_rows.assign(size_t(r.h), false);
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint8_t* pn = now + size_t(y) * w.width;
        uint8_t* out = w.rows.data() + size_t(y - r.y) * r.w;
        if (transparent == NO_TRANSPARENT_COLOR) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                const int v = w.gif_index_of[pn[x]];
                largest = std::max(largest, v);
                *out++ = static_cast<uint8_t>(v);
            }
            continue;
        }
        const uint8_t* pb = before + size_t(y) * w.width;
        const GifWriter::Span span = span_within(w, y, r);
        if (span.from >= span.to ||
            std::memcmp(pn + span.from, pb + span.from, size_t(span.to - span.from)) == 0) {
            w.unchanged_rows[size_t(y - r.y)] = true;  // compressed as one run, never stored
            continue;
        }
        // Stretches that did not change are skipped eight pixels at a time.
        std::memset(out, transparent, size_t(r.w));
        for (int x = first_difference(pn, pb, span.from, span.to); x < span.to;
             x = first_difference(pn, pb, x + 1, span.to)) {
            const int v = w.gif_index_of[pn[x]];
            largest = std::max(largest, v);
            out[x - r.x] = static_cast<uint8_t>(v);
        }
    }
    // A frame with another palette, or with colours beyond the global table, brings a local
    // table of all 256; the LZW codes are as wide as its 8 bits, or else as the frame needs.
    const bool local = std::memcmp(dac, w.global_dac, 768) != 0 || largest >= w.global_colours;
    const int code_size = local ? 8 : code_bits(largest);
    const int run_pixel = transparent == NO_TRANSPARENT_COLOR ? 0 : transparent;
    gif_lzw_begin(w.lzw, code_size, uint8_t(run_pixel));
    w.line.resize(size_t(r.w) * s);
    for (int y = 0; y < r.h; ++y) {
        if (w.unchanged_rows[size_t(y)]) {
            // Unchanged rows one after another are one run.
            int rows = 1;
            while (y + rows < r.h && w.unchanged_rows[size_t(y + rows)]) ++rows;
            gif_lzw_add_run(w.lzw, uint8_t(transparent), size_t(r.w) * s * s * size_t(rows));
            y += rows - 1;
            continue;
        }
        uint8_t* row = w.rows.data() + size_t(y) * r.w;
        uint8_t* line = w.line.data();
        if (s == 1) {
            line = row;
        } else {
            for (int x = 0; x < r.w; ++x) {
                for (int i = 0; i < s; ++i) line[x * s + i] = row[x];
            }
        }
        for (int i = 0; i < s; ++i) gif_lzw_add(w.lzw, line, size_t(r.w) * s);
    }
    gif_lzw_end(w.lzw);
    // The frame as the file holds it, written at once: the graphic control extension (left in
    // place, the delay, the transparent index if any), the image descriptor and its table, the
    // code size, and the stream in sub-blocks of at most 255 bytes, each after its length, then
    // an empty one.
    std::vector<uint8_t>& out = w.frame_bytes;
    out.clear();
    auto put16 = [&](int v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const bool has_transparent = transparent != NO_TRANSPARENT_COLOR;
    out.insert(out.end(),
               {0x21, 0xF9, 4, uint8_t(DISPOSE_DO_NOT << 2 | (has_transparent ? 1 : 0))});
    put16(int(delay_cs));
    out.insert(out.end(), {uint8_t(has_transparent ? transparent : 0xFF), 0});
    out.push_back(0x2C);
    for (int v : {r.x * s, r.y * s, r.w * s, r.h * s}) put16(v);
    out.push_back(local ? 0x80 | 7 : 0);
    if (local) {
        out.resize(out.size() + 768);
        colour_table(dac, w.palette_of, 256, out.data() + out.size() - 768);
    }
    out.push_back(uint8_t(code_size));
    const std::vector<uint8_t>& data = w.lzw.bytes;
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    out.push_back(0);
    if (write_to_file(w.gif, out.data(), int(out.size())) != int(out.size())) {
        return fail(w, "cannot write a frame");
    }
    ++w.frames_written;
    w.duration_cs += delay_cs;
    return true;
}

// How long a picture that stayed `length_ns` is shown: a pause is cut to the idle limit.
uint64_t shown_ns(const GifSettings& s, uint64_t length_ns) {
    return idle_shortened(length_ns, s.timeline.idle_limit_ns);
}

// Writes the held frame for a stretch of `length_ns`, after the frames merged into it (the
// last one also gets the hold).
bool write_pending(GifWriter& w, uint64_t length_ns, bool last) {
    const GifSettings& s = w.settings;
    length_ns = shown_ns(s, length_ns) + w.merged_ns;
    w.merged_ns = 0;
    if (last) length_ns += s.timeline.hold_ns;
    uint64_t delay = gif_delay_cs(w.timeline_ns, length_ns);
    w.timeline_ns += length_ns;

    if (!w.header_written && !write_header(w, w.pending_dac, w.pending.data())) return false;
    const uint8_t* now = w.pending.data();
    const bool whole = !w.has_shown || std::memcmp(w.pending_dac, w.shown_dac, 768) != 0;
    Rect r = whole ? Rect{0, 0, w.width, w.height} : changed_rect(w);
    int transparent = NO_TRANSPARENT_COLOR;
    const uint8_t* before = nullptr;
    if (r.w == 0) {
        // Nothing changed (a frame given after a continuation): repeat one pixel.
        r = Rect{0, 0, 1, 1};
    } else if (!whole) {
        before = w.shown.data();
        transparent = spare_index(w, now, before, r);
    }
    uint64_t first = std::min(delay, DELAY_MAX_CS);
    if (!write_image(w, now, before, w.pending_dac, r, transparent, first)) return false;
    for (uint64_t rest = delay - first; rest > 0;) {
        uint64_t part = std::min(rest, DELAY_MAX_CS);
        if (!write_image(w, now, nullptr, w.pending_dac, Rect{0, 0, 1, 1}, NO_TRANSPARENT_COLOR,
                         part)) {
            return false;
        }
        rest -= part;
    }
    // What is shown now is the held frame; it differed from the picture before only in the
    // rows' spans, and the held frame stays as the last one given.
    if (!w.has_shown) {
        w.shown = w.pending;
    } else {
        for (int y = w.unshown.y; y < w.unshown.y + w.unshown.h; ++y) {
            const GifWriter::Span span = w.unshown_rows[size_t(y)];
            if (span.from >= span.to) continue;
            const size_t at = size_t(y) * w.width + size_t(span.from);
            std::memcpy(w.shown.data() + at, w.pending.data() + at, size_t(span.to - span.from));
        }
    }
    for (int y = w.unshown.y; y < w.unshown.y + w.unshown.h; ++y) {
        w.unshown_rows[size_t(y)] = GifWriter::Span{};
    }
    w.unshown = Rect{};
    std::memcpy(w.shown_dac, w.pending_dac, 768);
    w.has_shown = true;
    w.has_pending = false;
    return true;
}

// Where the held frame may differ from the picture shown: all of it.
void unshown_everywhere(GifWriter& w) {
    w.unshown = Rect{0, 0, w.width, w.height};
    w.unshown_rows.assign(size_t(w.height), GifWriter::Span{0, w.width});
}

// Makes `pixels` the held frame: when `changed` is known and the held frame is the one given
// before, only the pixels of it that differ are copied, and each row's span grows to hold them.
void hold(GifWriter& w, const uint8_t* pixels, const uint8_t* dac, const Rect* changed) {
    if (changed && w.frames_in > 1) {
        const int x0 = changed->x, x1 = changed->x + changed->w;
        for (int y = changed->y; y < changed->y + changed->h; ++y) {
            const size_t at = size_t(y) * w.width;
            uint8_t* held = w.pending.data() + at;
            const uint8_t* now = pixels + at;
            if (std::memcmp(held + x0, now + x0, size_t(changed->w)) == 0) continue;
            const int from = first_difference(held, now, x0, x1);
            const int to = last_difference(held, now, x1) + 1;
            std::memcpy(held + from, now + from, size_t(to - from));
            GifWriter::Span& span = w.unshown_rows[size_t(y)];
            if (span.from >= span.to) {
                span = GifWriter::Span{from, to};
            } else {
                span = GifWriter::Span{std::min(span.from, from), std::max(span.to, to)};
            }
            w.unshown = rect_union(w.unshown, Rect{span.from, y, span.to - span.from, 1});
        }
    } else {
        std::memcpy(w.pending.data(), pixels, w.pending.size());
        unshown_everywhere(w);
    }
    std::memcpy(w.pending_dac, dac, 768);
}

}  // namespace

GifWriter::~GifWriter() {
    abandon();
}

uint64_t gif_delay_cs(uint64_t start_ns, uint64_t length_ns) {
    uint64_t end_ns = start_ns + length_ns;
    return (end_ns + NS_PER_CS / 2) / NS_PER_CS - (start_ns + NS_PER_CS / 2) / NS_PER_CS;
}

bool GifWriter::begin(int frame_width, int frame_height) {
    abandon();
    error.clear();
    write_failure = 0;
    frames_in = frames_written = 0;
    duration_cs = 0;
    header_written = has_shown = has_pending = false;
    pending_since_ns = timeline_ns = merged_ns = 0;
    const int scale = settings.timeline.scale;
    if (scale < 1 || scale > GIF_SCALE_MAX) {
        error = "the scale must be 1 to " + std::to_string(GIF_SCALE_MAX);
        return false;
    }
    if (frame_width < 1 || frame_height < 1 || frame_width * scale > 65535 ||
        frame_height * scale > 65535) {
        error = "a GIF cannot hold frames of " + std::to_string(frame_width) + " x " +
                std::to_string(frame_height) + " pixels at this scale";
        return false;
    }
    width = frame_width;
    height = frame_height;
    int code = 0;
    gif = EGifOpen(file, write_to_file, &code);
    if (!gif) {
        error = std::string("cannot start the GIF: ") + GifErrorString(code);
        return false;
    }
    const size_t size = size_t(width) * height;
    shown.assign(size, 0);
    pending.assign(size, 0);
    unshown_everywhere(*this);
    return true;
}

bool GifWriter::add_frame(const uint8_t* pixels, const uint8_t* dac, uint64_t t_ns,
                          const FrameRect* changed) {
    if (!gif) {
        error = "the GIF is not open";
        return false;
    }
    ++frames_in;
    uint8_t dac6[768];
    for (int i = 0; i < 768; ++i) dac6[i] = dac[i] & 0x3F;
    Rect inside;
    if (changed) {
        // Clipped to the frame, so that a caller's slip never reaches beyond the buffers.
        inside = rect_clip(*changed, width, height);
        changed = &inside;
    }
    if (has_pending) {
        if (t_ns < pending_since_ns) t_ns = pending_since_ns;
        const bool same_pixels =
            changed ? changed->w == 0 : std::memcmp(pixels, pending.data(), pending.size()) == 0;
        if (same_pixels && std::memcmp(dac6, pending_dac, 768) == 0) {
            return true;  // the held frame stays longer
        }
        const uint64_t length = t_ns - pending_since_ns;
        const uint64_t shown_for = shown_ns(settings, length) + merged_ns;
        if (settings.min_delay_cs > 0 &&
            gif_delay_cs(timeline_ns, shown_for) < uint64_t(settings.min_delay_cs)) {
            // Too short to show: the new picture replaces it and takes its time too, each
            // stretch cut to the idle limit on its own as the video's frames are.
            merged_ns = shown_for;
            pending_since_ns = t_ns;
            hold(*this, pixels, dac6, changed);
            return true;
        }
        if (!write_pending(*this, length, false)) return false;
    }
    hold(*this, pixels, dac6, changed);
    has_pending = true;
    pending_since_ns = t_ns;
    return true;
}

bool GifWriter::end(uint64_t end_ns) {
    if (!gif) {
        error = "the GIF is not open";
        return false;
    }
    if (!has_pending) {
        error = "there is no frame to write";
        return false;
    }
    if (end_ns < pending_since_ns) end_ns = pending_since_ns;
    if (!write_pending(*this, end_ns - pending_since_ns, true)) return false;
    int code = 0;
    int done = EGifCloseFile(gif, &code);
    gif = nullptr;
    if (done != GIF_OK) {
        error = std::string("cannot finish the GIF: ") + GifErrorString(code);
        return false;
    }
    if (std::fflush(file) != 0 || std::ferror(file)) {
        // A buffered write that failed earlier left its reason in errno.
        error = std::string("cannot write the GIF: ") + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

void GifWriter::abandon() {
    if (!gif) return;
    // Closing would write the trailer; the file may be gone already, so nothing is written.
    gif->UserData = nullptr;
    int code = 0;
    EGifCloseFile(gif, &code);
    gif = nullptr;
}

SinkSummary GifWriter::summary() const {
    SinkSummary s;
    s.frames = frames_written;
    s.duration = int64_t(duration_cs);
    s.units_per_second = 100;
    std::memcpy(s.palette_of, palette_of, sizeof s.palette_of);
    return s;
}
