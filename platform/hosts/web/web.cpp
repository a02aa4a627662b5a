// The web host: the picture on a canvas of the page, DOM keyboard, mouse, touch and pen, the
// page's clock. A wait hands the page its event loop (the program's blocking loops are kept by
// asyncify), so the page draws, takes input and stays responsive while the program runs.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/hosts/web/web.h"
#include "platform/hosts/web/web_keys.h"
#include "platform/rgba_picture.h"

// The page's side: it puts the RGBA picture on its canvas, and hears of every retrace.
EM_JS(void, ink_page_draw, (const uint8_t* rgba, int width, int height), {
    if (Module["inkDraw"])
        Module["inkDraw"](HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, ink_page_retrace, (double machine_ms, int shown), {
    if (Module["inkRetrace"]) Module["inkRetrace"](machine_ms, shown);
});
// Hands the page its event loop for one turn and comes back at once: a message to itself runs
// after the events waiting, without the clamped delay of a timer.
// (Plain functions: the bodies are C++ tokens to clang-format, which would split an arrow.)
EM_ASYNC_JS(void, ink_page_yield, (), {
    await new Promise(function(resolve) {
        const channel = new MessageChannel();
        channel.port1.onmessage = function() {
            resolve();
        };
        channel.port2.postMessage(0);
    });
});
// Hands the page its event loop until the hold is let go (ink_page_release): a machine held
// still takes no time of the page's at all.
EM_ASYNC_JS(void, ink_page_wait_release, (),
            { await new Promise(function(resolve) { Module["inkRelease"] = resolve; }); });
EM_JS(void, ink_page_release, (), {
    const release = Module["inkRelease"];
    Module["inkRelease"] = null;
    if (release) release();
});
EM_JS(void, ink_page_fullscreen, (), {
    if (Module["inkFullscreen"]) Module["inkFullscreen"]();
});
// The pointer's place on the canvas (CSS pixels from its top-left corner) as the last pointer
// event put it, for the mouse event that follows it. A mouse event's coordinates are whole
// pixels (Firefox rounds them), which puts the point a pixel off on a canvas that lies at a
// fraction of one; a pointer event's are exact.
EM_JS(void, ink_page_follow_pointer, (const char* canvas, int on), {
    const stop = Module["inkStopFollowing"];
    if (stop) stop();
    Module["inkStopFollowing"] = null;
    Module["inkPointer"] = null;
    const element = on ? document.querySelector(UTF8ToString(canvas)) : null;
    if (!element) return;
    const follow = function(e) {
        const r = element.getBoundingClientRect();
        Module["inkPointer"] = [ e.clientX - r.left, e.clientY - r.top ];
    };
    const types = [ "pointerdown", "pointermove", "pointerup" ];
    for (const type of types) addEventListener(type, follow, true);
    Module["inkStopFollowing"] = function() {
        for (const type of types) removeEventListener(type, follow, true);
    };
});
// False before the first pointer event.
EM_JS(int, ink_page_pointer, (double* at), {
    const p = Module["inkPointer"];
    if (!p) return 0;
    HEAPF64[at >> 3] = p[0];
    HEAPF64[(at >> 3) + 1] = p[1];
    return 1;
});
// The page's title (emscripten's own call for it brings its whole browser library along).
EM_JS(void, ink_page_title, (const char* title), { document.title = UTF8ToString(title); });

namespace pc {
namespace {

constexpr uint64_t MS = 1000000;
// Skipping time still hands the page its loop this often: as long as a task may take before a
// page counts as slow to answer. Each hand-over may cost a frame of the page's rendering, so a
// short skip (a seek: the picture composed at once) ends without one.
constexpr uint64_t YIELD_NS = 50 * MS;
constexpr uint64_t SHORT_WAIT_NS = 2 * MS;

uint64_t page_ns() {
    return uint64_t(emscripten_get_now() * 1e6);
}

class WebHost;
WebHost* the_host = nullptr;

class WebHost final : public Host {
public:
    explicit WebHost(Machine& m) : machine_(m), config_(m.config), watcher_(video_watch(m)) {
        canvas_ = config_.canvas.empty() ? std::string("#canvas") : config_.canvas;
        // The page's C library starts with a umask that leaves new files no permissions at all;
        // a program here gets what a login shell would give it.
        ::umask(022);
        listen(true);
        the_host = this;
    }

    ~WebHost() override { shutdown(); }

    uint64_t now_ns() override { return now_; }

    // The page's title; the page sizes the canvas and puts it in full screen (the browser
    // allows that only at the user's gesture), so the scale and full screen are refused.
    bool set_title(const char* title) override {
        ink_page_title(title);
        return true;
    }

    void wait_until(uint64_t t) override {
        // Every retrace start on the way is one frame of the picture: the page is told of it
        // and shown it, so a frame that lasted one retrace is seen too.
        for (;;) {
            uint64_t r = next_retrace_after_ns(config_.retrace_hz, now_);
            if (r > t) break;  // also without retraces
            pass_to(r);
            retrace(r);
        }
        pass_to(t);
    }

    void poll() override {
        // The page's events are taken while the program waits; here only the clock follows
        // the page's, so that a program that never waits still sees time pass.
        advance_clock();
        press_keys_due(now_);
    }

    void mode_changed() override { draw(true); }

    void set_retrace_observer(RetraceObserver observer, void* user) override {
        observer_ = observer;
        observer_user_ = user;
    }

    void shutdown() override {
        if (the_host != this) return;
        draw(true);  // the last picture stays on the canvas
        listen(false);
        the_host = nullptr;
    }

    void set_hold(bool on) {
        if (on == holding_ || (on && close_requested())) return;  // one asked to end ends
        advance_clock();
        holding_ = on;
        if (on) {
            held_since_ = page_ns();
        } else {
            base_ += page_ns() - held_since_;  // the time held did not pass for the machine
            ink_page_release();
        }
    }
    void set_skip(bool on) {
        if (on == skipping_) return;
        advance_clock();
        skipping_ = on;
        if (on) last_yield_ = page_ns();  // a skip has the whole time before it hands over
        if (!on) {
            base_ = page_ns() - now_;  // the machine's clock goes on from where the skip left it
            draw(false);
        }
    }
    bool holding() const { return holding_; }
    bool skipping() const { return skipping_; }

private:
    // The canvas's keyboard, mouse and touch events come to this host, or no longer.
    void listen(bool on) {
        const char* t = canvas_.c_str();
        void* u = on ? this : nullptr;
        emscripten_set_keydown_callback(t, u, true, on ? on_key : nullptr);
        emscripten_set_keyup_callback(t, u, true, on ? on_key : nullptr);
        emscripten_set_mousedown_callback(t, u, true, on ? on_mouse : nullptr);
        emscripten_set_mouseup_callback(t, u, true, on ? on_mouse : nullptr);
        emscripten_set_mousemove_callback(t, u, true, on ? on_mouse : nullptr);
        emscripten_set_touchstart_callback(t, u, true, on ? on_touch : nullptr);
        emscripten_set_touchmove_callback(t, u, true, on ? on_touch : nullptr);
        emscripten_set_touchend_callback(t, u, true, on ? on_touch : nullptr);
        emscripten_set_touchcancel_callback(t, u, true, on ? on_touch : nullptr);
        // A button released outside the canvas is still released.
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, u, true,
                                        on ? on_mouse : nullptr);
        ink_page_follow_pointer(t, on ? 1 : 0);
    }

    // The machine's time as the page's clock gives it: page time less `base_`.
    uint64_t page_machine_ns() const { return page_ns() - base_; }

    // The machine's clock follows the page's, except while it is held (no time passes) or
    // skipping (waits pass at once). It may run up to a short wait ahead of the page's.
    void advance_clock() {
        if (holding_ || skipping_) return;
        uint64_t m = page_machine_ns();
        if (m > now_) now_ = m;
    }

    // Lets machine time pass to `t`: at once when skipping, else in real time, giving the page
    // its event loop meanwhile; a hold keeps the machine where it is until released.
    void pass_to(uint64_t t) {
        for (;;) {
            if (close_requested() && !holding_) set_skip(true);  // end quickly when asked to
            advance_clock();
            press_keys_due(now_);
            if (holding_) {
                draw(false);
                ink_page_wait_release();
                continue;
            }
            if (skipping_) {
                if (t > now_) now_ = t;
                uint64_t p = page_ns();
                if (p - last_yield_ >= YIELD_NS) {
                    last_yield_ = p;
                    ink_page_yield();
                    continue;  // a hold or the end of the skip may have come meanwhile
                }
                return;
            }
            if (now_ >= t) return;
            uint64_t left = t - page_machine_ns();  // now_ < t, and the page is not ahead of now_
            if (left < SHORT_WAIT_NS) {
                // Handing the page its loop costs more than a wait this short (the end of a
                // retrace): the machine runs ahead, and the next long wait makes up for it.
                now_ = t;
                return;
            }
            last_yield_ = page_ns();
            emscripten_sleep(unsigned((left + MS - 1) / MS));
        }
    }

    // A frame of the picture: shown and told to the page, unless skipped.
    void retrace(uint64_t r) {
        bool skipped = skipping_;
        bool shown = !skipped && draw(false);
        if (observer_) observer_(observer_user_, r);
        if (!skipped) ink_page_retrace(double(r) / 1e6, shown ? 1 : 0);
    }

    // Scans VRAM out through the DAC to the canvas when the picture changed since last shown.
    // True when it drew.
    bool draw(bool force) {
        // Only the stretch that changed since this host last looked is scanned out again.
        FrameView f = video_view(machine_, watcher_);
        if (f.width <= 0) return false;  // text mode: the last picture stays
        if (!rgba_update(picture_, f, force)) return false;
        ink_page_draw(reinterpret_cast<const uint8_t*>(picture_.pixels.data()), f.width, f.height);
        return true;
    }

    // The picture pixel under a point of the canvas given in CSS pixels.
    void pointer_at(double x, double y) {
        double w = 0, h = 0;
        if (emscripten_get_element_css_size(canvas_.c_str(), &w, &h) != EMSCRIPTEN_RESULT_SUCCESS ||
            w <= 0 || h <= 0) {
            return;
        }
        const auto [pw, ph] = web_picture_size();
        int px = int(x * pw / w), py = int(y * ph / h);
        mouse_motion(std::clamp(px, 0, pw - 1), std::clamp(py, 0, ph - 1));
    }

    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
        auto* host = static_cast<WebHost*>(user);
        if (host != the_host) return EM_FALSE;
        // The point from the pointer event before this one: exact, and the canvas's also for
        // a release heard by the window (whose own point is the window's).
        double at[2];
        if (ink_page_pointer(at)) {
            host->pointer_at(at[0], at[1]);
        } else if (type != EMSCRIPTEN_EVENT_MOUSEUP || e->targetX >= 0) {
            host->pointer_at(double(e->targetX), double(e->targetY));
        }
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
            // DOM buttons: 0 left, 1 middle, 2 right.
            int bit = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
            if (bit >= 0) mouse_button(bit, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
            return EM_TRUE;  // no text selection or menu on the canvas
        }
        return EM_FALSE;
    }

    // A finger or a pen on a touch screen is the left button.
    static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
        auto* host = static_cast<WebHost*>(user);
        if (host != the_host || e->numTouches <= 0) return EM_FALSE;
        const EmscriptenTouchPoint& p = e->touches[0];
        host->pointer_at(double(p.targetX), double(p.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) mouse_button(0, true);
        if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
            mouse_button(0, false);
        }
        return EM_TRUE;  // the page does not scroll under the pen
    }

    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
        auto* host = static_cast<WebHost*>(user);
        if (host != the_host) return EM_FALSE;
        bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        // Tab and Shift+Tab move the page's focus off the screen: they are the page's keys.
        if (std::strcmp(e->code, "Tab") == 0) return EM_FALSE;
        HeldKeys held;
        held.shift = e->shiftKey;
        held.ctrl = e->ctrlKey;
        held.alt = e->altKey;
        Key key;
        switch (web_key(e->code, e->key, down, held, key)) {
            case HostKey::unknown:
                return EM_FALSE;
            case HostKey::full_screen:
                ink_page_fullscreen();
                return EM_TRUE;
            case HostKey::to_machine:
                key_event(key, down);
                break;
        }
        // Browser shortcuts (Ctrl or Meta held) and Esc still reach the browser and the page.
        const bool page_too = e->ctrlKey || e->metaKey || std::strcmp(e->code, "Escape") == 0;
        return page_too ? EM_FALSE : EM_TRUE;
    }

    Machine& machine_;
    Config config_;
    std::string canvas_;
    uint64_t base_ = page_ns();
    uint64_t held_since_ = 0;
    uint64_t now_ = 0;
    uint64_t last_yield_ = 0;
    bool holding_ = false;
    bool skipping_ = false;
    RetraceObserver observer_ = nullptr;
    void* observer_user_ = nullptr;
    int watcher_;
    RgbaPicture picture_;
};

}  // namespace

void web_hold(bool on) {
    if (the_host) the_host->set_hold(on);
}
void web_skip(bool on) {
    if (the_host) the_host->set_skip(on);
}
bool web_holding() {
    return the_host && the_host->holding();
}
bool web_skipping() {
    return the_host && the_host->skipping();
}

PictureSize web_picture_size() {
    if (!the_host) return PICTURE_BEFORE_MODE;  // no machine yet: asking must not start one
    return picture_size(machine().video);
}

std::unique_ptr<Host> make_web_host(Machine& m, BootFailure&) {
    return std::make_unique<WebHost>(m);
}

}  // namespace pc
