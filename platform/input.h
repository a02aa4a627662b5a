// Input to the virtual PC from outside: keys, the mouse and the close request as a host or a
// tool gives them, the headless host's input scripts, and time passing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_table.h"

namespace pc {

// Keys: set-1 make codes. Keys with a character carry it in `ascii`; keys without one
// (arrows, function keys) carry 0 and reach the console as 0 followed by the scan code.
struct Key {
    uint8_t scan = 0;
    uint8_t ascii = 0;
    bool extended = false;  // sent with an E0h prefix (grey arrows, right Ctrl/Alt, ...)
};

struct NamedKey {
    const char* name;
    Key key;
};
// The keys known by a name rather than by their character (INK_NAMED_KEYS of
// platform/key_table.h): the names an input script's `key`, `keydown` and `keyup` take and the
// hosts' keys become.
#define INK_NAMED_KEY_ENTRY(id, name, scan, ascii, extended) {name, {scan, ascii, extended}},
inline constexpr NamedKey NAMED_KEYS[] = {INK_NAMED_KEYS(INK_NAMED_KEY_ENTRY)};
#undef INK_NAMED_KEY_ENTRY
// Looks up a key by its name in NAMED_KEYS or as a single printable character of a US
// keyboard, shifted or not. False when there is no such key.
bool key_by_name(const std::string& name, Key& key);
// A key went down or up; the machine routes it to vector 9 when hooked, else to the BIOS buffer.
void key_event(const Key& key, bool down);
// `key` is pressed and released `after_ns` from now on the machine's clock: on the headless
// host at that very time, on the others when they next look at their input after it.
void press_key(const Key& key, uint64_t after_ns);
// The pointer is over picture pixel (x, y) of the current mode's width × height.
void mouse_motion(int x, int y);
void mouse_button(int bit, bool down);  // bit 0 left, 1 right, 2 middle
// The user asks the program to end (closing the window does).
void request_close();
// The host lost its display: the program is asked to end, as by closing the window, and
// display_lost() (platform/pc.h) says so from then on.
void lose_display();

// Headless host: adds the events of an input script (see platform/script.h), their times
// counted from now. False, with the reason in `error`, when the script does not parse or the
// host is not the headless one.
bool add_script(const std::string& text, std::string& error);

// Called by a host when it needs the machine to pass time: the window host sleeps, the headless
// host advances its virtual clock and delivers script events due on the way.
void wait_until_ns(uint64_t t);

}  // namespace pc
