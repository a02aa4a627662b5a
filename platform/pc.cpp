// The machine: power-on, memory, interrupt and port dispatch, settings, clock.
#include "platform/power.h"

#include <sys/mman.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices.h"

namespace pc {
namespace {

Machine* current = nullptr;

// The host a program gets when none is asked for: the page in the web build, else a window.
#ifdef __EMSCRIPTEN__
constexpr HostKind DEFAULT_HOST = HostKind::web;
#else
constexpr HostKind DEFAULT_HOST = HostKind::window;
#endif

// A host that this build has not got is no host at all.
std::unique_ptr<Host> make_host(Machine& m, BootFailure& failure) {
    const HostKind kind = m.config.host;
    if (kind == HostKind::headless) return make_headless_host(m, failure);
#ifdef __EMSCRIPTEN__
    if (kind == HostKind::web) return make_web_host(m, failure);
    failure = {1, "this build has no window host"};
#else
    if (kind == HostKind::window) return make_window_host(m, failure);
    failure = {1, "the web host runs only in the web build"};
#endif
    return nullptr;
}

volatile std::sig_atomic_t signal_close = 0;  // the signal that asked to end, 0 for none
bool display_gone = false;                    // the host lost its display since power-on

void on_signal(int signal) {
    signal_close = signal;
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // A hang-up (the terminal gone) ends the program as the other requests do: cleanly.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void at_exit() {
    power_off();
}

// Switches `m` off and frees it, whether or not it was ever made whole.
void dismantle(Machine* m) {
    if (m->host) m->host->shutdown();
    m->host.reset();
    video_shutdown(*m);
    if (m->memory) munmap(m->memory, MEMORY_BYTES);
    delete m;
}

// Parses a whole non-negative decimal setting; false when it is not one.
bool parse_int(const char* text, int& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 0 || v > 1000000000L) return false;
    value = static_cast<int>(v);
    return true;
}

[[noreturn]] void bad_setting(const char* name, const char* value, const char* expected) {
    std::fprintf(stderr, "%s: setting %s=%s is not valid (%s)\n", program_invocation_short_name,
                 name, value, expected);
    std::exit(2);
}

}  // namespace

Config config_from_env() {
    Config c;
    const char* host = std::getenv("INK_HOST");
    if (host && *host) {
        if (std::strcmp(host, "window") == 0) {
            c.host = HostKind::window;
        } else if (std::strcmp(host, "headless") == 0) {
            c.host = HostKind::headless;
        } else if (std::strcmp(host, "web") == 0) {
            c.host = HostKind::web;
        } else {
            bad_setting("INK_HOST", host, "window, headless or web");
        }
    } else {
        c.host = DEFAULT_HOST;
    }
    struct IntSetting {
        const char* name;
        int* target;
        const char* expected;
    };
    const IntSetting ints[] = {
        {"INK_SCALE", &c.scale, "a whole number, 0 for the largest that fits"},
        {"INK_RETRACE_HZ", &c.retrace_hz, "a whole number of retraces per second, 0 for none"},
        {"INK_IDLE_TIMEOUT_MS", &c.idle_timeout_ms, "milliseconds"},
    };
    for (const IntSetting& s : ints) {
        const char* v = std::getenv(s.name);
        if (v && *v && !parse_int(v, *s.target)) bad_setting(s.name, v, s.expected);
    }
    if (const char* v = std::getenv("INK_SCRIPT")) c.script = v;
    if (const char* v = std::getenv("INK_CAPTURE_DIR")) c.capture_dir = v;
    if (const char* v = std::getenv("INK_LAST_FRAME")) c.last_frame = v;
    if (const char* v = std::getenv("INK_CANVAS")) c.canvas = v;
    if (const char* v = std::getenv("INK_VBE"); v && *v) {
        if (std::strcmp(v, "off") == 0) {
            c.card.vbe = false;
        } else if (std::strcmp(v, "on") != 0) {
            bad_setting("INK_VBE", v, "on or off");
        }
    }
    if (const char* v = std::getenv("INK_MOUSE"); v && *v) {
        if (std::strcmp(v, "off") == 0) {
            c.mouse_driver = false;
        } else if (std::strcmp(v, "on") != 0) {
            bad_setting("INK_MOUSE", v, "on or off");
        }
    }
    return c;
}

bool boot(const Config& config, BootFailure& failure) {
    power_off();
    auto* m = new Machine;
    m->config = config;
    void* mem =
        mmap(nullptr, MEMORY_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        failure = {1, std::string("cannot allocate the machine's memory: ") + std::strerror(errno)};
        dismantle(m);
        return false;
    }
    m->memory = static_cast<uint8_t*>(mem);
    m->mouse.driver = config.mouse_driver;
    signal_close = 0;
    display_gone = false;
    // The host is handed the machine it belongs to; the machine is the running one only once it
    // is whole.
    if (!video_boot(*m, failure) || !(m->host = make_host(*m, failure))) {
        dismantle(m);
        return false;
    }
    current = m;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(at_exit);
        install_signal_handlers();
    }
    return true;
}

void power_off() {
    Machine* m = current;
    if (!m) return;
    dismantle(m);  // still the running one while its host ends
    current = nullptr;
}

bool running() {
    return current != nullptr;
}

void boot_or_exit(const Config& config) {
    BootFailure failure;
    if (boot(config, failure)) return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, failure.reason.c_str());
    std::exit(failure.status);
}

Machine& machine() {
    if (!current) boot_or_exit(config_from_env());
    return *current;
}

uint8_t* flat(uint32_t linear) {
    Machine& m = machine();
    if (linear >= MEMORY_BYTES) return nullptr;
    return m.memory + linear;
}

bool bios_interrupt(Machine& m, int vector, Regs& r) {
    switch (vector) {
        case 0x10:
            video_int10(m, r);
            return true;
        case 0x15:
            bios_int15(m, r);
            return true;
        case 0x21:
            dos_int21(m, r);
            return true;
        case 0x33:
            mouse_int33(m, r);
            return true;
        default:
            return false;
    }
}

void int386(int vector, Regs& r) {
    Machine& m = machine();
    m.host->poll();
    keyboard_deliver_irqs(m);
    if (vector == 0x31) {
        dpmi_int31(m, r);
    } else if (!bios_interrupt(m, vector, r)) {
        r.cflag = 1;  // nothing answers on other vectors
    }
    keyboard_deliver_irqs(m);
}

uint8_t inp(uint16_t port) {
    Machine& m = machine();
    uint8_t value = 0xFF;  // an unconnected port reads all ones
    if (!video_port_read(m, port, value)) keyboard_port_read(m, port, value);
    keyboard_deliver_irqs(m);
    return value;
}

void outp(uint16_t port, uint8_t value) {
    Machine& m = machine();
    if (!video_port_write(m, port, value)) keyboard_port_write(m, port, value);
    keyboard_deliver_irqs(m);
}

Counters& counters() {
    return machine().counters;
}

uint64_t now_ns() {
    return machine().host->now_ns();
}

bool add_script(const std::string& text, std::string& error) {
    return machine().host->add_script(text, error);
}

void press_key(const Key& key, uint64_t after_ns) {
    Host& host = *machine().host;
    host.press_key(key, host.now_ns() + after_ns);
}

void set_retrace_observer(RetraceObserver observer, void* user) {
    machine().host->set_retrace_observer(observer, user);
}

void wait_until_ns(uint64_t t) {
    machine().host->wait_until(t);
}

bool close_requested() {
    Machine& m = machine();
    if (signal_close) m.close_requested = true;
    return m.close_requested;
}

int close_signal() {
    return signal_close;
}

bool display_lost() {
    return display_gone;
}

void request_close() {
    Machine& m = machine();
    m.close_requested = true;
    keep_close_event(m);
}

bool set_window_title(const char* title) {
    return title && machine().host->set_title(title);
}

bool set_window_scale(int scale) {
    return scale >= 0 && machine().host->set_scale(scale);
}

bool set_fullscreen(bool on) {
    return machine().host->set_fullscreen(on);
}

void lose_display() {
    display_gone = true;
    request_close();
}

}  // namespace pc
