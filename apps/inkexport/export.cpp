// The export: boot a headless machine, start up as the player does, replay with a frame
// grabber on the retrace (or compose the pictures of a time line made to a length), write the
// GIF or the video.
#include "apps/inkexport/export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "apps/inkexport/frame_sink.h"
#include "apps/inkexport/gif_writer.h"
#include "apps/inkexport/output_file.h"
#include "apps/inkexport/picture.h"
#include "apps/inkexport/progress.h"
#include "apps/inkexport/stages.h"
#include "apps/inkexport/video_writer.h"
#include "apps/pen/pen.h"
#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/files/carried_recording.h"
#include "gfx/files/data_files.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/pc.h"
#include "platform/power.h"
#include "platform/shown_name.h"

namespace {

// Reads the recording `path` as every program does (a pipe will do, "-" is standard input)
// into memory, where the replay takes it. The samples it plays; -1 with the reason in `error`
// when it cannot be read or plays nothing.
int64_t read_input(const std::string& path, std::string& error) {
    const int read =
        read_pen_recording(path.c_str(), error, RecordingSource::any, RecordingNeed::samples);
    return read == 0 ? int64_t(pen_header_count()) : -1;
}

// What the frame grabber shares with the export.
struct Capture {
    FrameSink* sink = nullptr;
    int width = 0, height = 0;  // of the replay's frames
    int frames_written = 0;     // frames given to the sink
    ProgressBar* bar = nullptr;
    Picture picture;   // what the retraces show, followed at the cost of what changed
    int watcher = -1;  // the export's own record of what changed on the card
    int64_t samples = 0;
    int speed = 1;
    int frames = 0;
    uint64_t last_ns = 0;
    uint64_t end_ns = 0;    // where the last frame ends, before the hold
    bool stopping = false;  // the replay has been asked to end; frames are no longer wanted
    bool interrupted = false;
    std::string error;
};

// A key of the replay pressed now, as a viewer would press it.
void press_now(char character) {
    pc::Key key;
    if (pc::key_by_name(std::string(1, character), key)) pc::press_key(key, 0);
}

// Ends the replay early the way a viewer would: with "q".
void stop_replay(Capture& c) {
    c.stopping = true;
    press_now('q');
}

void on_retrace(void* user, uint64_t t_ns) {
    Capture& c = *static_cast<Capture*>(user);
    if (c.stopping) return;
    if (pc::close_requested()) {
        c.interrupted = true;
        stop_replay(c);
        return;
    }
    std::optional<StageScope> grab(Stage::grab);
    pc::FrameView view = pc::view_frame(c.watcher);
    if (view.width != c.width || view.height != c.height) {  // not the replay
        c.picture = Picture{};
        return;
    }
    bool dac_changed = false;
    const FrameRect changed = picture_update(c.picture, view, dac_changed);
    grab.reset();
    // A picture that stays is no new frame: the one before lasts longer.
    if (c.frames == 0 || changed.w > 0 || dac_changed) {
        StageScope encode(Stage::encode);
        if (!c.sink->add_frame(c.picture.pixels.data(), c.picture.dac, t_ns, &changed)) {
            c.error = c.sink->error;
            stop_replay(c);
            return;
        }
        ++c.frames_written;
    }
    ++c.frames;
    c.last_ns = t_ns;
    progress_update(*c.bar, double(c.frames) * c.speed / double(c.samples));
}

// Brings the picture to what the back buffer holds, through the card as the replay shows it,
// and gives it to the sink at the start of `retrace`.
bool give_composed(Capture& c, int64_t retrace) {
    present();
    bool dac_changed = false;
    const FrameRect changed = picture_update(c.picture, pc::view_frame(c.watcher), dac_changed);
    const uint64_t t_ns = retrace_start_ns(retrace, EXPORT_RETRACE_HZ);
    if (!c.sink->add_frame(c.picture.pixels.data(), c.picture.dac, t_ns, &changed)) {
        c.error = c.sink->error;
        return false;
    }
    ++c.frames_written;
    ++c.frames;
    c.last_ns = t_ns;
    return true;
}

// Where the stamps of samples [from, to) fall on the screen: the union of their rectangles.
FrameRect stamped_rect(uint32_t from, uint32_t to) {
    const int64_t w = sprite_bank.width[0], h = sprite_bank.height[0];
    FrameRect r;
    if (!sprite_bank.pixels[0] || w <= 0 || h <= 0) return r;
    for (uint32_t i = from; i < to; ++i) {
        const PenRecord& p = pen_records[i];
        if (p.flag != PEN_FLAG_DOWN) continue;
        // In 64 bits and clamped to the screen, whatever the sample's position.
        const int64_t x0 = std::max<int64_t>(p.x, 0), y0 = std::max<int64_t>(p.y, 0);
        const int64_t x1 = std::min<int64_t>(int64_t(p.x) + w, screen.width);
        const int64_t y1 = std::min<int64_t>(int64_t(p.y) + h, screen.height);
        if (x1 <= x0 || y1 <= y0) continue;
        r = rect_union(r, FrameRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
    }
    return r;
}

// Which frames of the replay show another picture than the frame before (the first always
// does): each composed at the cost of its samples and compared where they stamped, or all of
// it when the status line's speed changed.
std::vector<bool> changed_frames(const std::vector<ReplayFrame>& frames) {
    std::vector<bool> changed(frames.size(), true);
    clear_back(0);
    const size_t width = size_t(screen.width);
    std::vector<uint8_t> before;
    uint32_t taken = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const ReplayFrame& f = frames[k];
        const FrameRect r = stamped_rect(taken, f.taken);
        const bool restated = k == 0 || f.speed != frames[k - 1].speed;
        if (r.w == 0 && !restated) {
            // Pen-up samples, or stamps off the screen: the picture stays, nothing to draw.
            taken = f.taken;
            changed[k] = false;
            continue;
        }
        if (restated) {
            draw_replay_samples(taken, f.taken, f.speed);
            taken = f.taken;
            before.assign(screen.back, screen.back + screen.size);
            continue;
        }
        // The status line is drawn again only over stamps that reached it: elsewhere it stays.
        stamp_replay_samples(taken, f.taken);
        if (r.y + r.h > REPLAY_STATUS_TOP) draw_replay_samples(f.taken, f.taken, f.speed);
        taken = f.taken;
        bool differs = false;
        for (int y = r.y; y < r.y + r.h; ++y) {
            uint8_t* kept = before.data() + size_t(y) * width + size_t(r.x);
            const uint8_t* now = screen.back + size_t(y) * width + size_t(r.x);
            if (std::memcmp(kept, now, size_t(r.w)) != 0) {
                differs = true;
                std::memcpy(kept, now, size_t(r.w));
            }
        }
        changed[k] = differs;
    }
    return changed;
}

// The frames of a composed export: the finished picture first when asked, then each retrace
// of the drawing's time line, scaled to its length, the picture of the replay at the sample
// the retrace's end reaches, made at once from the picture before. False when it ended early,
// with the reason in `c`.
bool compose_frames(const ExportOptions& o, Capture& c) {
    const std::vector<ReplayFrame> frames = replay_frames(pen_header_count(), o.speed);
    if (frames.empty()) return true;
    const ScaledTimeline t =
        scaled_timeline(o.timeline.idle_limit_ns > 0 ? changed_frames(frames)
                                                     : std::vector<bool>(frames.size(), true),
                        o.timeline, EXPORT_RETRACE_HZ);
    const int64_t first = o.timeline.result_first_ns > 0
                              ? retraces_of(o.timeline.result_first_ns, EXPORT_RETRACE_HZ, true)
                              : 0;
    if (first > 0) {
        draw_replay_picture(frames.back().taken, frames.back().speed);
        if (!give_composed(c, 0)) return false;
    }
    clear_back(0);
    uint32_t taken = 0;
    size_t run = 0, shown = SIZE_MAX;
    for (int64_t end = 1; end <= t.output; ++end) {
        if (pc::close_requested()) {
            c.interrupted = true;
            return false;
        }
        run = run_shown_at(t, end, run);
        if (run != shown) {
            const ReplayFrame& f = frames[t.runs[run].frame];
            draw_replay_samples(taken, f.taken, f.speed);
            taken = f.taken;
            if (!give_composed(c, first + end - 1)) return false;
            shown = run;
        }
        progress_update(*c.bar, double(end) / double(t.output));
    }
    c.end_ns = retrace_start_ns(first + t.output, EXPORT_RETRACE_HZ);
    return true;
}

// The colours of the pen sprite, most used first: what nearly every frame changes pixels to.
std::vector<uint8_t> pen_colours() {
    uint32_t uses[256] = {};
    const uint8_t* p = sprite_bank.pixels[0];
    const size_t size = p ? size_t(sprite_bank.width[0]) * size_t(sprite_bank.height[0]) : 0;
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != 0) ++uses[p[i]];  // 0 is transparent
    }
    std::vector<uint8_t> colours;
    for (int i = 1; i < 256; ++i) {
        if (uses[i] > 0) colours.push_back(uint8_t(i));
    }
    std::stable_sort(colours.begin(), colours.end(),
                     [&](uint8_t a, uint8_t b) { return uses[a] > uses[b]; });
    return colours;
}

// The final picture at the export's scale, as an indexed PNG with the DAC's palette, carrying
// `recording` unless it is empty.
bool write_final_png(const Picture& picture, int s, const std::string& path,
                     const std::vector<uint8_t>& recording) {
    pc::Frame f;
    f.width = picture.width * s;
    f.height = picture.height * s;
    std::memcpy(f.dac, picture.dac, sizeof f.dac);
    f.pixels.resize(size_t(f.width) * f.height);
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* src = picture.pixels.data() + size_t(y / s) * picture.width;
        uint8_t* dst = f.pixels.data() + size_t(y) * f.width;
        for (int x = 0; x < f.width; ++x) dst[x] = src[x / s];
    }
    std::vector<pc::PngChunk> chunks;
    if (!recording.empty()) {
        chunks.push_back({CARRIED_PNG_CHUNK, carried_payload(recording.data(), recording.size())});
    }
    return pc::write_png(path, f, chunks);
}

}  // namespace

int export_recording(const ExportOptions& options, bool progress, std::string& error,
                     ExportReport* report) {
    if (!outputs_apart(options, error)) return EXPORT_BAD_ARGUMENTS;
    int64_t samples = read_input(options.input, error);
    if (samples < 0) return EXPORT_FAILED;
    const std::vector<uint8_t> recording =
        options.recording ? pen_recording_bytes() : std::vector<uint8_t>{};

    if (!find_data_files(error)) return EXPORT_FAILED;
    // The player's start-up, on a machine of our own. The machine takes the signals that ask a
    // program to end, so it runs before an output is begun: from then on such a signal ends the
    // export cleanly, its temporary files removed.
    pc::Config config;
    config.host = pc::HostKind::headless;
    config.retrace_hz = EXPORT_RETRACE_HZ;
    config.idle_timeout_ms = 0;
    pc::BootFailure failure;
    if (!pc::boot(config, failure)) {
        error = failure.reason;
        return EXPORT_FAILED;
    }
    OutputFile out_file, png_file;
    if (!output_open(out_file, options.output, error)) {
        pc::power_off();
        return EXPORT_FAILED;
    }
    if (!options.png.empty()) {
        if (!output_open(png_file, options.png, error)) {
            output_discard(out_file);
            pc::power_off();
            return EXPORT_FAILED;
        }
        output_close(png_file);  // the PNG writer opens it by name
    }
    auto give_up = [&](int status) {
        output_discard(out_file);
        output_discard(png_file);
        return status;
    };

    auto shut_down = [] {
        pc::set_retrace_observer(nullptr, nullptr);
        free_sprite_bank();
        gfx_close();
        pc::power_off();
    };
    int loaded = -1;
    if (open_pen_display_found(&loaded) != 0) {
        shut_down();
        error = "cannot open the display of the virtual PC";
        return give_up(EXPORT_FAILED);
    }
    if (loaded != 1) {
        shut_down();
        error = "cannot read the pen sprite bank pen.ani";  // changed since it was found
        return give_up(EXPORT_FAILED);
    }

    // A composed time line has its pauses cut already.
    const bool composed = timeline_composed(options.timeline);
    TimelineSettings timeline = options.timeline;
    if (composed) timeline.idle_limit_ns = 0;
    std::unique_ptr<FrameSink> writer;
    if (options.format == OutputFormat::gif) {
        GifSettings settings;
        settings.timeline = timeline;
        settings.loop = options.loop;
        settings.min_delay_cs = options.min_delay_cs;
        settings.colour_order = pen_colours();
        settings.recording = recording;
        writer = std::make_unique<GifWriter>(out_file.file, settings);
    } else {
        VideoSettings settings;
        settings.format =
            options.format == OutputFormat::mp4 ? VideoFormat::mp4 : VideoFormat::webm;
        settings.timeline = timeline;
        settings.crf = options.crf;
        settings.lossless = options.lossless;
        settings.encoder = options.encoder;
        settings.recording = recording;
        output_close(out_file);  // libavformat opens it by name
        writer = std::make_unique<VideoWriter>(out_file.temp, settings);
    }
    std::unique_ptr<FrameSink> framed;
    if (options.framed) framed = std::make_unique<FramedSink>(*writer, options.framing);
    FrameSink* sink = framed ? framed.get() : writer.get();
    if (!sink->begin(screen.width, screen.height)) {
        shut_down();
        error = "cannot write " + shown_name(options.output) + ": " + sink->error;
        return give_up(EXPORT_FAILED);
    }

    ProgressBar bar = progress ? progress_for_stderr() : ProgressBar{};
    Capture capture;
    capture.sink = sink;
    capture.width = screen.width;
    capture.height = screen.height;
    capture.bar = &bar;
    capture.samples = samples;
    capture.speed = options.speed;
    capture.watcher = pc::watch_picture();
    if (composed) {
        compose_frames(options, capture);
    } else {
        pc::set_retrace_observer(on_retrace, &capture);
        // The replay starts at speed 1 and takes one key per frame: "]" raises it by one.
        for (int s = 1; s < options.speed; ++s) press_now(']');
        {
            StageScope replay(Stage::replay);
            play_pen_recording();
        }
        capture.end_ns = pc::next_retrace_after_ns(EXPORT_RETRACE_HZ, capture.last_ns);
    }
    bool interrupted = capture.interrupted || pc::close_requested();
    shut_down();
    progress_clear(bar);

    auto abandon = [&] { sink->abandon(); };
    if (interrupted) {
        abandon();
        error = "interrupted; nothing was written";
        return give_up(EXPORT_INTERRUPTED);
    }
    if (!capture.error.empty()) {
        abandon();
        error = "cannot write " + shown_name(options.output) + ": " + capture.error;
        return give_up(EXPORT_FAILED);
    }
    if (capture.frames == 0) {
        abandon();
        error = options.input + " " + PEN_NO_SAMPLES_TEXT;
        return give_up(EXPORT_FAILED);
    }
    if (StageScope encode(Stage::encode); !sink->end(capture.end_ns)) {
        abandon();
        error = "cannot write " + shown_name(options.output) + ": " + sink->error;
        return give_up(EXPORT_FAILED);
    }
    errno = 0;
    if (!options.png.empty() &&
        !write_final_png(
            options.framed ? framed_picture(capture.picture, options.framing) : capture.picture,
            options.timeline.scale, png_file.temp, recording)) {
        error = "cannot write " + shown_name(options.png);
        if (errno != 0) error += std::string(": ") + std::strerror(errno);
        return give_up(EXPORT_FAILED);
    }
    if (!output_commit(out_file, error)) return give_up(EXPORT_FAILED);
    if (!options.png.empty() && !output_commit(png_file, error)) return give_up(EXPORT_FAILED);

    if (report) {
        report->frames_presented = capture.frames;
        report->output = sink->summary();
    }
    return EXPORT_OK;
}
