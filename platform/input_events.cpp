// The input events kept for a program that takes its input as events, beside the devices.
#include "platform/devices.h"

namespace pc {

void keep_input_event(Machine& m, const InputEvent& event) {
    std::deque<InputEvent>& kept = m.input_events.kept;
    using Kind = InputEvent::Kind;
    if (event.kind == Kind::motion && !kept.empty() && kept.back().kind == Kind::motion) {
        kept.back() = event;  // the program sees where the pointer went, not every step
        return;
    }
    if (kept.size() >= INPUT_EVENTS_KEPT) {
        // The close request, kept once, stays until it is taken, however much comes after it.
        kept.erase(kept.begin() + (kept.front().kind == Kind::close ? 1 : 0));
    }
    kept.push_back(event);
}

void keep_close_event(Machine& m) {
    if (m.input_events.close_kept) return;
    m.input_events.close_kept = true;
    InputEvent close;
    close.kind = InputEvent::Kind::close;
    keep_input_event(m, close);
}

bool take_input_event(InputEvent& event) {
    Machine& m = machine();
    m.host->poll();
    keyboard_deliver_irqs(m);
    // A signal asks to end without a word to the machine; it is seen here.
    if (close_requested()) keep_close_event(m);
    std::deque<InputEvent>& kept = m.input_events.kept;
    if (kept.empty()) return false;
    event = kept.front();
    kept.pop_front();
    return true;
}

}  // namespace pc
