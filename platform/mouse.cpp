// INT 33h mouse driver: reset, position, buttons, ranges.
#include <algorithm>

#include "platform/devices.h"

namespace pc {
namespace {

void clamp_position(Mouse& mouse) {
    mouse.x = std::clamp(mouse.x, mouse.xmin, mouse.xmax);
    mouse.y = std::clamp(mouse.y, mouse.ymin, mouse.ymax);
}

void set_range(int& lo, int& hi, uint32_t cx, uint32_t dx) {
    int a = lo16(cx), b = lo16(dx);
    lo = std::min(a, b);  // drivers accept the ends in either order
    hi = std::max(a, b);
}

// The pointer's events for a program that takes them (platform/input_events.cpp). Without a
// driver there is no mouse, and no event of one. A motion to where the pointer was, and a
// button to the state it was in, are no event either.
void keep_motion(Machine& m, int x, int y) {
    InputEvents& events = m.input_events;
    if (!m.mouse.driver || (x == events.x && y == events.y)) return;
    events.x = x;
    events.y = y;
    InputEvent event;
    event.kind = InputEvent::Kind::motion;
    event.x = x;
    event.y = y;
    keep_input_event(m, event);
}

void keep_button(Machine& m, int bit, bool down) {
    InputEvents& events = m.input_events;
    const int mask = 1 << bit;
    if (!m.mouse.driver || ((events.buttons & mask) != 0) == down) return;
    events.buttons ^= mask;
    InputEvent event;
    event.kind = down ? InputEvent::Kind::button_down : InputEvent::Kind::button_up;
    event.x = std::max(0, events.x);  // where the last motion left it; 0 before any
    event.y = std::max(0, events.y);
    event.button = bit;
    keep_input_event(m, event);
}

}  // namespace

void mouse_int33(Machine& m, Regs& r) {
    Mouse& mouse = m.mouse;
    if (!mouse.driver) return;  // the vector points at an IRET: registers come back unchanged
    switch (lo16(r.eax)) {
        case 0x0000:  // reset: default range, pointer centred
            mouse.xmin = 0;
            mouse.xmax = 639;
            mouse.ymin = 0;
            mouse.ymax = 199;
            mouse.x = 320;
            mouse.y = 100;
            set_lo16(r.eax, 0xFFFF);
            set_lo16(r.ebx, 3);
            break;
        case 0x0003:
            set_lo16(r.ebx, static_cast<uint16_t>(mouse.buttons));
            set_lo16(r.ecx, static_cast<uint16_t>(mouse.x));
            set_lo16(r.edx, static_cast<uint16_t>(mouse.y));
            mouse.buttons &= ~mouse.held_release;
            mouse.unseen_press = 0;
            mouse.held_release = 0;
            break;
        case 0x0004: {
            mouse.x = lo16(r.ecx);
            mouse.y = lo16(r.edx);
            clamp_position(mouse);
            const auto [w, h] = picture_size(m.video);
            int xs = std::max(1, mouse.xmax - mouse.xmin),
                ys = std::max(1, mouse.ymax - mouse.ymin);
            m.host->warp_pointer((mouse.x - mouse.xmin) * w / xs, (mouse.y - mouse.ymin) * h / ys);
            break;
        }
        case 0x0007:
            set_range(mouse.xmin, mouse.xmax, r.ecx, r.edx);
            clamp_position(mouse);
            break;
        case 0x0008:
            set_range(mouse.ymin, mouse.ymax, r.ecx, r.edx);
            clamp_position(mouse);
            break;
        default:
            break;
    }
}

void mouse_motion(int x, int y) {
    Machine& m = machine();
    Mouse& mouse = m.mouse;
    const auto [w, h] = picture_size(m.video);
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    keep_motion(m, x, y);
    // Absolute: pixel k of the picture is the first mouse unit that halves (or scales) to it,
    // so a program's cursor drawn at the scaled position sits under the host pointer.
    mouse.x = mouse.xmin + static_cast<int>(int64_t{x} * (mouse.xmax - mouse.xmin) / w);
    mouse.y = mouse.ymin + static_cast<int>(int64_t{y} * (mouse.ymax - mouse.ymin) / h);
    clamp_position(mouse);
}

void mouse_button(int bit, bool down) {
    if (bit < 0 || bit > 2) return;
    Machine& m = machine();
    Mouse& mouse = m.mouse;
    const int mask = 1 << bit;
    keep_button(m, bit, down);
    if (down) {
        mouse.buttons |= mask;
        mouse.unseen_press |= mask;
        mouse.held_release &= ~mask;
    } else if (mouse.unseen_press & mask) {
        // A click shorter than the program's polling: the press is reported once.
        mouse.held_release |= mask;
    } else {
        mouse.buttons &= ~mask;
    }
}

}  // namespace pc
