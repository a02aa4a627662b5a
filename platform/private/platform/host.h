// The host boundary of the virtual PC: what a host is (time, input, showing the picture), how
// each starts, and how its keys become the machine's. Private to the virtual PC and its tests.
#pragma once
#ifndef INK_PC_PRIVATE
#error "the virtual PC's own header; gfx and programs use pc.h, inspect.h, input.h, power.h"
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/power.h"

namespace pc {

inline constexpr uint64_t DAY_NS = 24ull * 3600 * 1000000000ull;

// What a host is: time, input and showing the picture. Everything below this boundary is the
// same on every host.
class Host {
public:
    virtual ~Host() = default;
    virtual uint64_t now_ns() = 0;
    // Passes time until `t` (sleeping, or jumping the virtual clock), handling input on the way.
    virtual void wait_until(uint64_t t) = 0;
    // A chance to handle input and show the picture; called on every interrupt and retrace read.
    virtual void poll() = 0;
    // The time of day in nanoseconds after midnight, below DAY_NS (DOS's clock): noon at
    // power-on plus the machine's clock, so that runs repeat exactly; the window host's is the
    // local wall clock.
    virtual uint64_t time_of_day_ns();
    // The program moved the mouse (INT 33h 04h) to picture pixel (x, y).
    virtual void warp_pointer(int /*x*/, int /*y*/) {}
    // The video mode changed; the picture size may have changed.
    virtual void mode_changed() {}
    // Headless host: more script events, their times counted from now.
    virtual bool add_script(const std::string& /*text*/, std::string& error) {
        error = "only the headless host reads scripts";
        return false;
    }
    // Headless and web hosts: the frame grabber called at every retrace start.
    virtual void set_retrace_observer(RetraceObserver /*observer*/, void* /*user*/) {}
    // A key pressed and released from outside at machine time `at_ns`. Hosts that follow real
    // time keep it until they next look at their input at or after that time.
    virtual void press_key(const Key& key, uint64_t at_ns);
    // The program changes the window (platform/pc.h): false where there is none, as here.
    virtual bool set_title(const char* /*title*/) { return false; }
    virtual bool set_scale(int /*scale*/) { return false; }
    virtual bool set_fullscreen(bool /*on*/) { return false; }
    // The machine is switching off.
    virtual void shutdown() {}

protected:
    // Presses the keys given to press_key that are due at `now`; hosts that follow real time
    // call it whenever they look at their input.
    void press_keys_due(uint64_t now);

private:
    struct TimedKey {
        uint64_t at_ns;
        Key key;
    };
    std::vector<TimedKey> keys_due_;  // in the order given
};

struct Machine;
// The modifier keys and locks as a host knows them at a key event.
struct HeldKeys {
    bool shift = false, ctrl = false, alt = false;
    bool caps_lock = false, num_lock = false;
};
// What becomes of a key a host saw.
enum class HostKey {
    unknown,      // the machine has no such key: the host may leave it to others
    to_machine,   // the machine's key
    full_screen,  // Alt+Enter: the host's own, full screen on and off; the program never sees it
};
// The machine's key for a host's key, named as key_by_name names it, a printable key by the
// character it types unshifted on a US keyboard. The rules every host shares are here: Shift
// and Caps Lock choose the character, Ctrl with a letter types a control character, the
// keypad's digits type only with Num Lock on, and Alt+Enter goes down to the host alone.
HostKey host_key_to_machine(const std::string& name, bool down, const HeldKeys& held, Key& key);
// The same, and a key for the machine goes to it as key_event sends it.
HostKey host_key_event(const std::string& name, bool down, const HeldKeys& held);

// Each host's start, for the machine `m` that is being made (its configuration set, its video
// booted): null when it cannot start, with the reason and exit status in `failure`.
std::unique_ptr<Host> make_headless_host(Machine& m, BootFailure& failure);
std::unique_ptr<Host> make_window_host(Machine& m, BootFailure& failure);
// The page's canvas, in the web build.
std::unique_ptr<Host> make_web_host(Machine& m, BootFailure& failure);

}  // namespace pc
