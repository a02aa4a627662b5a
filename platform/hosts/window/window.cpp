// The window host: the picture in a real SDL2 window, real mouse, keyboard and time.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/devices.h"
#include "platform/hosts/window/x11_connection.h"
#include "platform/rgba_picture.h"

namespace pc {
namespace {

// The window's picture area, at its scale: the picture before any mode, which the program's
// modes are stretched to.
constexpr int PICTURE_W = PICTURE_BEFORE_MODE.width, PICTURE_H = PICTURE_BEFORE_MODE.height;
constexpr uint64_t PUMP_NS = 4000000;    // input is looked at every 4 ms at least
constexpr uint64_t FRAME_NS = 16666667;  // the window is refreshed at most 60 times a second

uint64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void sleep_until_monotonic(uint64_t t) {
    timespec ts{};
    ts.tv_sec = time_t(t / 1000000000ull);
    ts.tv_nsec = long(t % 1000000000ull);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        if (close_requested()) return;
    }
}

// SDL scan codes of the keys without a character, as the machine's key names.
struct ScancodeName {
    SDL_Scancode scancode;
    const char* name;
};
const ScancodeName SPECIAL_KEYS[] = {
    {SDL_SCANCODE_ESCAPE, "Esc"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_KP_ENTER, "KpEnter"},
    {SDL_SCANCODE_LCTRL, "Ctrl"},
    {SDL_SCANCODE_RCTRL, "RCtrl"},
    {SDL_SCANCODE_LALT, "Alt"},
    {SDL_SCANCODE_RALT, "RAlt"},
    {SDL_SCANCODE_LSHIFT, "Shift"},
    {SDL_SCANCODE_RSHIFT, "Shift"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_INSERT, "Ins"},
    {SDL_SCANCODE_DELETE, "Del"},
    {SDL_SCANCODE_KP_8, "Kp8"},
    {SDL_SCANCODE_KP_4, "Kp4"},
    {SDL_SCANCODE_KP_6, "Kp6"},
    {SDL_SCANCODE_KP_2, "Kp2"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_F12, "F12"},
};

// The machine's name of an SDL key: a printable key by the character its key code gives
// (unshifted), the others by their scan code; empty for keys the machine has not got.
std::string key_name(const SDL_Keysym& k) {
    if (k.sym >= 32 && k.sym < 127) return std::string(1, char(k.sym));
    for (const ScancodeName& s : SPECIAL_KEYS) {
        if (s.scancode == k.scancode) return s.name;
    }
    return "";
}

// SDL makes no window wider or higher than this many pixels.
constexpr int MAX_WINDOW_PIXELS = 16384;
constexpr int MAX_SCALE = MAX_WINDOW_PIXELS / std::max(PICTURE_W, PICTURE_H);

// The picture's scale for a scale asked for (INK_SCALE, set_window_scale): 0 is the largest that
// fits the desktop's usable area, 1 where that is unknown. False for one above MAX_SCALE.
bool window_scale(int asked, int& scale) {
    if (asked > MAX_SCALE) return false;
    scale = asked;
    if (scale > 0) return true;
    SDL_Rect usable{};
    scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // Leave room for the window's frame.
        scale = std::max(1, std::min((usable.w - 16) / PICTURE_W, (usable.h - 48) / PICTURE_H));
    }
    return true;
}

// SDL's own log lines are not printed: what fails reaches the program's one line through
// SDL_GetError.
void quiet_log(void*, int, SDL_LogPriority, const char*) {}

// libwayland prints a line of its own when it finds no runtime folder to connect in. Where it
// could not connect anyway, SDL is given its other drivers only, unless a driver was asked for.
void pass_over_unreachable_wayland() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* socket = SDL_getenv("WAYLAND_SOCKET");
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    if ((asked && *asked) || (socket && *socket) || (display && display[0] == '/') ||
        (runtime && runtime[0] == '/')) {
        return;
    }
    std::string others;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || std::strcmp(driver, "wayland") == 0) continue;
        if (!others.empty()) others += ',';
        others += driver;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
}

// Set once the connection to the display is broken: from then on nothing calls SDL, whose calls
// would wait on the dead connection; the program is asked to end, and saves what it holds.
bool connection_lost = false;

void display_gone() {
    connection_lost = true;
    std::fprintf(stderr, "%s: the connection to the display is lost\n",
                 program_invocation_short_name);
    lose_display();
}

class WindowHost final : public Host {
public:
    explicit WindowHost(Machine& m) : machine_(m), watcher_(video_watch(m)) {}

    // False, with the reason in `why`, when no window can be opened.
    bool open(const Config& config, std::string& why) {
        SDL_LogSetOutputFunction(quiet_log, nullptr);
        pass_over_unreachable_wayland();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            return false;
        }
        // Where no display answers, SDL falls back to drivers that show nothing; a window
        // nobody can see is no window, unless such a driver was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && (!asked || !*asked) &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            why = "no display to open it on";
            SDL_Quit();
            return false;
        }
        int scale = 0;
        if (!window_scale(config.scale, scale)) {
            why = "INK_SCALE=" + std::to_string(config.scale) +
                  " is larger than a window can be, " + std::to_string(MAX_SCALE) + " at most";
            SDL_Quit();
            return false;
        }
        const char* title = program_invocation_short_name;
        window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   PICTURE_W * scale, PICTURE_H * scale, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            why = SDL_GetError();
            SDL_Quit();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            why = std::string("cannot draw in it: ") + SDL_GetError();
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            SDL_Quit();
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE);  // the programs draw their own pointer
        watch_x11_connection(window_, display_gone);
        start_ = monotonic_ns();
        render(true);
        return true;
    }

    ~WindowHost() override { shutdown(); }

    uint64_t now_ns() override { return monotonic_ns() - start_; }

    uint64_t time_of_day_ns() override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        uint64_t seconds =
            uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
        return (seconds * 1000000000ull + uint64_t(now.tv_nsec)) % DAY_NS;
    }

    void wait_until(uint64_t t) override {
        for (;;) {
            poll();
            uint64_t now = now_ns();
            if (now >= t || close_requested()) return;
            uint64_t next = std::min({t, last_pump_ + PUMP_NS, last_frame_ + FRAME_NS});
            if (next > now) sleep_until_monotonic(start_ + next);
        }
    }

    void poll() override {
        if (!window_ || connection_lost) return;
        uint64_t now = now_ns();
        if (now - last_pump_ >= PUMP_NS) {
            last_pump_ = now;
            pump();
        }
        if (now - last_frame_ >= FRAME_NS) {
            last_frame_ = now;
            render(false);
        }
    }

    void warp_pointer(int x, int y) override {
        if (!window_ || connection_lost) return;
        SDL_Rect dst = destination();
        const auto [pw, ph] = picture_size(machine_.video);
        SDL_WarpMouseInWindow(window_, dst.x + (2 * x + 1) * dst.w / (2 * pw),
                              dst.y + (2 * y + 1) * dst.h / (2 * ph));
    }

    void mode_changed() override { render(true); }

    bool set_title(const char* title) override {
        if (!window_ || connection_lost) return false;
        SDL_SetWindowTitle(window_, title);
        return true;
    }

    bool set_scale(int asked) override {
        int scale = 0;
        if (!window_ || connection_lost || !window_scale(asked, scale)) return false;
        SDL_SetWindowSize(window_, PICTURE_W * scale, PICTURE_H * scale);
        return true;
    }

    bool set_fullscreen(bool on) override {
        if (!window_ || connection_lost) return false;
        return SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    }

    void shutdown() override {
        if (!window_) return;
        if (connection_lost) {  // nothing is left to release on the display's side
            texture_ = nullptr;
            renderer_ = nullptr;
            window_ = nullptr;
            return;
        }
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

private:
    // The picture at the largest integer scale that fits the window, centred.
    SDL_Rect destination() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        int scale = std::max(1, std::min(w / PICTURE_W, h / PICTURE_H));
        return {(w - PICTURE_W * scale) / 2, (h - PICTURE_H * scale) / 2, PICTURE_W * scale,
                PICTURE_H * scale};
    }

    void pointer_moved(int wx, int wy) {
        SDL_Rect dst = destination();
        const auto [pw, ph] = picture_size(machine_.video);
        int x = int(int64_t(wx - dst.x) * pw / dst.w), y = int(int64_t(wy - dst.y) * ph / dst.h);
        mouse_motion(std::clamp(x, 0, pw - 1), std::clamp(y, 0, ph - 1));
    }

    void keyboard(const SDL_KeyboardEvent& e, bool down) {
        const SDL_Keymod mods = SDL_GetModState();
        HeldKeys held;
        held.shift = mods & KMOD_SHIFT;
        held.ctrl = mods & KMOD_CTRL;
        held.alt = mods & KMOD_ALT;
        held.caps_lock = mods & KMOD_CAPS;
        held.num_lock = mods & KMOD_NUM;
        if (host_key_event(key_name(e.keysym), down, held) == HostKey::full_screen) {
            set_fullscreen(!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP));
        }
    }

    void pump() {
        press_keys_due(now_ns());
        SDL_Event e;
        while (!connection_lost && SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    request_close();
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_close();
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        render(true);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    pointer_moved(e.motion.x, e.motion.y);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    pointer_moved(e.button.x, e.button.y);
                    int bit = e.button.button == SDL_BUTTON_LEFT     ? 0
                              : e.button.button == SDL_BUTTON_RIGHT  ? 1
                              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                     : -1;
                    if (bit >= 0) mouse_button(bit, e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                }
                case SDL_KEYDOWN:
                    keyboard(e.key, true);
                    break;
                case SDL_KEYUP:
                    keyboard(e.key, false);
                    break;
                default:
                    break;
            }
        }
    }

    // Shows the picture when it changed since the window last showed it (or when asked to).
    void render(bool force) {
        if (connection_lost) return;
        const FrameView f = video_view(machine_, watcher_);
        if (!rgba_update(picture_, f, force) && !force) return;
        const RgbaPicture& p = picture_;
        if (p.width != texture_w_ || p.height != texture_h_ || !texture_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = nullptr;
            if (p.width > 0) {
                texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STREAMING, p.width, p.height);
            }
            texture_w_ = p.width;
            texture_h_ = p.height;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (texture_) {
            SDL_UpdateTexture(texture_, nullptr, p.pixels.data(), p.width * 4);
            SDL_Rect dst = destination();
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        }
        SDL_RenderPresent(renderer_);
    }

    Machine& machine_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint64_t start_ = 0;
    uint64_t last_pump_ = 0;
    uint64_t last_frame_ = 0;
    int watcher_;
    RgbaPicture picture_;
    int texture_w_ = -1, texture_h_ = -1;
};

}  // namespace

std::unique_ptr<Host> make_window_host(Machine& m, BootFailure& failure) {
    auto host = std::make_unique<WindowHost>(m);
    std::string why;
    if (!host->open(m.config, why)) {
        failure = {
            1, "no window can be opened (" + why + "); set INK_HOST=headless to run without one"};
        return nullptr;
    }
    return host;
}

}  // namespace pc
