// Input to the virtual PC from outside: keys, the mouse and the close request as a host or a
// tool gives them, the headless host's input scripts, and time passing.
#pragma once

#include <cstdint>
#include <string>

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
// The keys known by a name rather than by their character: the names an input script's `key`,
// `keydown` and `keyup` take (docs/input-script.md lists them in this order) and the hosts'
// keys become. The keypad's 8, 4, 6 and 2 type with Num Lock on: the grey arrows' make codes
// without E0h.
inline constexpr NamedKey NAMED_KEYS[] = {
    {"Enter", {0x1C, 0x0D, false}},  {"Backspace", {0x0E, 0x08, false}},
    {"Esc", {0x01, 0x1B, false}},    {"Space", {0x39, 0x20, false}},
    {"Tab", {0x0F, 0x09, false}},    {"Up", {0x48, 0, true}},
    {"Down", {0x50, 0, true}},       {"Left", {0x4B, 0, true}},
    {"Right", {0x4D, 0, true}},      {"Home", {0x47, 0, true}},
    {"End", {0x4F, 0, true}},        {"PgUp", {0x49, 0, true}},
    {"PgDn", {0x51, 0, true}},       {"Ins", {0x52, 0, true}},
    {"Del", {0x53, 0, true}},        {"F1", {0x3B, 0, false}},
    {"F2", {0x3C, 0, false}},        {"F3", {0x3D, 0, false}},
    {"F4", {0x3E, 0, false}},        {"F5", {0x3F, 0, false}},
    {"F6", {0x40, 0, false}},        {"F7", {0x41, 0, false}},
    {"F8", {0x42, 0, false}},        {"F9", {0x43, 0, false}},
    {"F10", {0x44, 0, false}},       {"F11", {0x57, 0, false}},
    {"F12", {0x58, 0, false}},       {"Ctrl", {0x1D, 0, false}},
    {"Alt", {0x38, 0, false}},       {"Shift", {0x2A, 0, false}},
    {"RCtrl", {0x1D, 0, true}},      {"RAlt", {0x38, 0, true}},
    {"KpEnter", {0x1C, 0x0D, true}}, {"Kp8", {0x48, '8', false}},
    {"Kp4", {0x4B, '4', false}},     {"Kp6", {0x4D, '6', false}},
    {"Kp2", {0x50, '2', false}},
};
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
