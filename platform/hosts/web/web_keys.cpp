// DOM keyboard events as the keys of the machine, mapped as the window host maps its keys.
#include "platform/hosts/web/web_keys.h"

#include <cstring>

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

bool web_key(const char* code, const char* typed, bool shift, bool ctrl, Key& key) {
    if (char plain = plain_of_code(code)) {
        bool letter = plain >= 'a' && plain <= 'z';
        // The page knows Caps Lock only through the character typed: a letter comes as it is.
        bool caps =
            letter && typed[0] && !typed[1] && ((typed[0] >= 'A' && typed[0] <= 'Z') != shift);
        if (!key_from_us_layout(plain, shift, caps, key)) return false;
        if (ctrl && key.ascii >= 'A' && (key.ascii | 0x20) <= 'z') {
            key.ascii &= 0x1F;  // Ctrl+letter types a control character
        }
        return true;
    }
    for (const CodeName& c : SPECIAL_CODES) {
        if (std::strcmp(code, c.code) != 0) continue;
        if (!key_by_name(c.name, key)) return false;
        // The keypad's digits move the cursor unless Num Lock makes them type.
        bool keypad_digit =
            std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9';
        if (keypad_digit && !(typed[0] >= '0' && typed[0] <= '9')) {
            key.ascii = 0;
        }
        return true;
    }
    return false;
}

}  // namespace pc
