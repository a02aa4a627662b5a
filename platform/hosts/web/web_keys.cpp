// DOM keyboard events as the keys of the machine: the DOM codes named as the machine names them.
#include "platform/hosts/web/web_keys.h"

#include <cstring>
#include <string>

#include "platform/devices.h"

namespace pc {
namespace {

// DOM key codes of the keys without a character, as the keys of the machine.
struct CodeName {
    const char* code;
    const char* name;
};
const CodeName SPECIAL_CODES[] = {
    {"Escape", "Esc"},
    {"Backspace", "Backspace"},
    {"Tab", "Tab"},
    {"Enter", "Enter"},
    {"NumpadEnter", "KpEnter"},
    {"ControlLeft", "Ctrl"},
    {"ControlRight", "RCtrl"},
    {"AltLeft", "Alt"},
    {"AltRight", "RAlt"},
    {"ShiftLeft", "Shift"},
    {"ShiftRight", "Shift"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Insert", "Ins"},
    {"Delete", "Del"},
    {"Numpad8", "Kp8"},
    {"Numpad4", "Kp4"},
    {"Numpad6", "Kp6"},
    {"Numpad2", "Kp2"},
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
    {"F10", "F10"},
    {"F11", "F11"},
    {"F12", "F12"},
};

// DOM key codes of the printable keys, as the character they type unshifted on a US keyboard.
struct CodeChar {
    const char* code;
    char plain;
};
const CodeChar CHAR_CODES[] = {
    {"Minus", '-'},          {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'},      {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},          {"Period", '.'}, {"Slash", '/'},       {"Space", ' '},
    {"IntlBackslash", '\\'},
};

// The unshifted character of a printable key's code, or 0.
char plain_of_code(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4]) {
        return char(code[3] - 'A' + 'a');
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6]) {
        return code[5];
    }
    for (const CodeChar& c : CHAR_CODES) {
        if (std::strcmp(code, c.code) == 0) return c.plain;
    }
    return 0;
}

}  // namespace

HostKey web_key(const char* code, const char* typed, bool down, HeldKeys held, Key& key) {
    std::string name;
    if (char plain = plain_of_code(code)) {
        name = std::string(1, plain);
    } else {
        for (const CodeName& c : SPECIAL_CODES) {
            if (std::strcmp(code, c.code) == 0) name = c.name;
        }
        if (name.empty()) return HostKey::unknown;
    }
    // The page knows the locks only through the character typed: a letter comes as it is, and
    // a keypad digit types only with Num Lock on.
    held.caps_lock = typed[0] && !typed[1] && ((typed[0] >= 'A' && typed[0] <= 'Z') != held.shift);
    held.num_lock = typed[0] >= '0' && typed[0] <= '9';
    return host_key_to_machine(name, down, held, key);
}

}  // namespace pc
