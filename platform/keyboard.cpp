// The keyboard: controller port 60h, IRQ 1 on vector 9, the BIOS key buffer.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/devices.h"

namespace pc {
namespace {

// Set-1 make codes of the printable keys of a US keyboard, unshifted and shifted.
struct CharKey {
    char plain, shifted;
    uint8_t scan;
};
#define INK_CHAR_KEY_ENTRY(id, plain, shifted, scan) {plain, shifted, scan},
// The space bar types ' ' as a character key too.
const CharKey CHAR_KEYS[] = {INK_CHAR_KEYS(INK_CHAR_KEY_ENTRY){' ', ' ', 0x39}};
#undef INK_CHAR_KEY_ENTRY

// What the BIOS's own INT 9 does with a byte: make codes of keys that type go to the buffer.
void bios_key(Machine& m, const Key& key, bool down) {
    if (!down) return;
    bool modifier = key.ascii == 0 && (key.scan == 0x1D || key.scan == 0x2A || key.scan == 0x36 ||
                                       key.scan == 0x38 || key.scan == 0x3A);
    if (modifier) return;
    Keyboard& kb = m.keyboard;
    const auto word = static_cast<uint16_t>((key.scan << 8) | key.ascii);
    if (kb.held.empty() && kb.bios_buffer.size() < Keyboard::BIOS_CAPACITY) {
        kb.bios_buffer.push_back(word);
    } else if (kb.held.size() < Keyboard::HELD_CAPACITY) {
        kb.held.push_back(word);  // after the keys already waiting, in the order typed
    }
}

}  // namespace

bool key_by_name(const std::string& name, Key& key) {
    for (const NamedKey& k : NAMED_KEYS) {
        if (name == k.name) {
            key = k.key;
            return true;
        }
    }
    if (name.size() == 1) {
        char c = name[0];
        for (const CharKey& k : CHAR_KEYS) {
            if (c == k.plain || c == k.shifted) {
                key = {k.scan, static_cast<uint8_t>(c), false};
                return true;
            }
        }
    }
    return false;
}

HostKey host_key_to_machine(const std::string& name, bool down, const HeldKeys& held, Key& key) {
    if (name.size() == 1) {
        // A printable key: Shift, and Caps Lock for letters, choose its character.
        const char plain = name[0];
        const CharKey* found = nullptr;
        for (const CharKey& k : CHAR_KEYS) {
            if (k.plain == plain) found = &k;
        }
        if (!found) return HostKey::unknown;
        const bool letter = plain >= 'a' && plain <= 'z';
        const bool upper = letter ? (held.shift != held.caps_lock) : held.shift;
        key = {found->scan, static_cast<uint8_t>(upper ? found->shifted : found->plain), false};
        if (held.ctrl && key.ascii >= 'A' && (key.ascii | 0x20) <= 'z') {
            key.ascii &= 0x1F;  // Ctrl+letter types a control character
        }
        return HostKey::to_machine;
    }
    if (!key_by_name(name, key)) return HostKey::unknown;
    if (down && held.alt && key.scan == 0x1C) return HostKey::full_screen;  // either Enter
    // The keypad's digit keys (make codes 47h to 53h without E0h) move unless Num Lock is on.
    const bool keypad = !key.extended && key.scan >= 0x47 && key.scan <= 0x53;
    if (keypad && !held.num_lock) key.ascii = 0;
    return HostKey::to_machine;
}

HostKey host_key_event(const std::string& name, bool down, const HeldKeys& held) {
    Key key;
    const HostKey result = host_key_to_machine(name, down, held, key);
    if (result == HostKey::to_machine) key_event(key, down);
    return result;
}

void key_event(const Key& key, bool down) {
    Machine& m = machine();
    InputEvent event;
    event.kind = down ? InputEvent::Kind::key_down : InputEvent::Kind::key_up;
    event.scan = key.scan;
    event.ascii = key.ascii;
    event.extended = key.extended;
    keep_input_event(m, event);
    Keyboard& kb = m.keyboard;
    if (kb.vector9) {
        // A handler that holds its interrupt unacknowledged stops taking bytes; the keyboard's
        // own buffer then overflows and drops them, as a real one does.
        if (kb.controller.size() + (key.extended ? 2 : 1) > Keyboard::CONTROLLER_CAPACITY) return;
        if (key.extended) kb.controller.push_back(0xE0);
        kb.controller.push_back(static_cast<uint8_t>((key.scan & 0x7F) | (down ? 0 : 0x80)));
        // Hosts report keys while the program is inside the machine, so IRQ 1 is raised at
        // once: the handler sees every key at its own time, not a burst at the next entry.
        keyboard_deliver_irqs(m);
        return;
    }
    bios_key(m, key, down);
}

void Host::press_key(const Key& key, uint64_t at_ns) {
    // In time order, keys for the same time in the order given, as a script's events are.
    auto later = std::upper_bound(keys_due_.begin(), keys_due_.end(), at_ns,
                                  [](uint64_t t, const TimedKey& k) { return t < k.at_ns; });
    keys_due_.insert(later, TimedKey{at_ns, key});
    press_keys_due(now_ns());
}

void Host::press_keys_due(uint64_t now) {
    size_t pressed = 0;
    while (pressed < keys_due_.size() && keys_due_[pressed].at_ns <= now) {
        const Key key = keys_due_[pressed++].key;
        key_event(key, true);
        key_event(key, false);
    }
    keys_due_.erase(keys_due_.begin(), keys_due_.begin() + long(pressed));
}

uint16_t bios_buffer_take(Keyboard& kb) {
    const uint16_t word = kb.bios_buffer.front();
    kb.bios_buffer.pop_front();
    if (!kb.held.empty()) {
        kb.bios_buffer.push_back(kb.held.front());
        kb.held.pop_front();
    }
    return word;
}

void keyboard_deliver_irqs(Machine& m) {
    Keyboard& kb = m.keyboard;
    if (kb.in_irq || kb.controller.empty()) return;
    if (!kb.vector9) {
        kb.controller.clear();
        return;
    }
    kb.in_irq = true;
    // The interrupt controller raises IRQ 1 again only after the handler's end of interrupt.
    while (!kb.controller.empty() && kb.vector9 && !kb.eoi_pending) {
        kb.port60 = kb.controller.front();
        kb.controller.pop_front();
        kb.eoi_pending = true;
        kb.vector9();
    }
    kb.in_irq = false;
}

bool keyboard_port_read(Machine& m, uint16_t port, uint8_t& value) {
    if (port != 0x60) return false;
    value = m.keyboard.port60;
    return true;
}

bool keyboard_port_write(Machine& m, uint16_t port, uint8_t value) {
    if (port != 0x20) return false;
    if (value == 0x20) m.keyboard.eoi_pending = false;  // end of interrupt
    return true;
}

}  // namespace pc
