// The event queue over the machine's input events.
#include "gfx/input/events.h"

#include "gfx/input/console.h"
#include "gfx/time/clock.h"
#include "platform/pc.h"

static_assert(EVENT_QUEUE_SIZE == int(pc::INPUT_EVENTS_KEPT));

namespace {

EventType type_of(pc::InputEvent::Kind kind) {
    using Kind = pc::InputEvent::Kind;
    switch (kind) {
        case Kind::key_down:
            return EVENT_KEY_DOWN;
        case Kind::key_up:
            return EVENT_KEY_UP;
        case Kind::motion:
            return EVENT_MOUSE_MOTION;
        case Kind::button_down:
            return EVENT_MOUSE_DOWN;
        case Kind::button_up:
            return EVENT_MOUSE_UP;
        case Kind::close:
            return EVENT_QUIT;
    }
    return EVENT_NONE;
}

}  // namespace

bool poll_event(Event& event) {
    pc::InputEvent in;
    if (!pc::take_input_event(in)) return false;
    event.type = type_of(in.kind);
    event.scan = in.scan;
    event.character = in.ascii;
    event.extended = in.extended;
    event.x = in.x;
    event.y = in.y;
    event.button = in.button;
    return true;
}

bool wait_event(Event& event) {
    for (;;) {
        if (poll_event(event)) return true;
        if (quit_requested()) return false;
        delay_ms(1);  // time passes, and the host takes its input, a millisecond at a time
    }
}
