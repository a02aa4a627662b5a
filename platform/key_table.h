// The keys of the machine's keyboard, listed once: the input scripts' and hosts' key names
// (platform/input.h) and the program's KEY_* constants (gfx/input/keyboard.h) are made from here.
#pragma once

// KEY(ID, name, scan, ascii, extended): the keys known by a name rather than by their character,
// with their set-1 make code, the character they type (0 for none) and whether an E0h prefix
// comes first (grey arrows, right Ctrl/Alt, ...). docs/input-script.md lists the names in this
// order. The keypad's 8, 4, 6 and 2 type with Num Lock on: the grey arrows' make codes without
// E0h.
#define INK_NAMED_KEYS(KEY)                        \
    KEY(ENTER, "Enter", 0x1C, 0x0D, false)         \
    KEY(BACKSPACE, "Backspace", 0x0E, 0x08, false) \
    KEY(ESC, "Esc", 0x01, 0x1B, false)             \
    KEY(SPACE, "Space", 0x39, 0x20, false)         \
    KEY(TAB, "Tab", 0x0F, 0x09, false)             \
    KEY(UP, "Up", 0x48, 0, true)                   \
    KEY(DOWN, "Down", 0x50, 0, true)               \
    KEY(LEFT, "Left", 0x4B, 0, true)               \
    KEY(RIGHT, "Right", 0x4D, 0, true)             \
    KEY(HOME, "Home", 0x47, 0, true)               \
    KEY(END, "End", 0x4F, 0, true)                 \
    KEY(PGUP, "PgUp", 0x49, 0, true)               \
    KEY(PGDN, "PgDn", 0x51, 0, true)               \
    KEY(INS, "Ins", 0x52, 0, true)                 \
    KEY(DEL, "Del", 0x53, 0, true)                 \
    KEY(F1, "F1", 0x3B, 0, false)                  \
    KEY(F2, "F2", 0x3C, 0, false)                  \
    KEY(F3, "F3", 0x3D, 0, false)                  \
    KEY(F4, "F4", 0x3E, 0, false)                  \
    KEY(F5, "F5", 0x3F, 0, false)                  \
    KEY(F6, "F6", 0x40, 0, false)                  \
    KEY(F7, "F7", 0x41, 0, false)                  \
    KEY(F8, "F8", 0x42, 0, false)                  \
    KEY(F9, "F9", 0x43, 0, false)                  \
    KEY(F10, "F10", 0x44, 0, false)                \
    KEY(F11, "F11", 0x57, 0, false)                \
    KEY(F12, "F12", 0x58, 0, false)                \
    KEY(CTRL, "Ctrl", 0x1D, 0, false)              \
    KEY(ALT, "Alt", 0x38, 0, false)                \
    KEY(SHIFT, "Shift", 0x2A, 0, false)            \
    KEY(RCTRL, "RCtrl", 0x1D, 0, true)             \
    KEY(RALT, "RAlt", 0x38, 0, true)               \
    KEY(KP_ENTER, "KpEnter", 0x1C, 0x0D, true)     \
    KEY(KP8, "Kp8", 0x48, '8', false)              \
    KEY(KP4, "Kp4", 0x4B, '4', false)              \
    KEY(KP6, "Kp6", 0x4D, '6', false)              \
    KEY(KP2, "Kp2", 0x50, '2', false)

// KEY(ID, plain, shifted, scan): the printable keys of a US keyboard, by the characters they type
// unshifted and shifted. The space bar, a named key above, types ' ' too.
#define INK_CHAR_KEYS(KEY)             \
    KEY(1, '1', '!', 0x02)             \
    KEY(2, '2', '@', 0x03)             \
    KEY(3, '3', '#', 0x04)             \
    KEY(4, '4', '$', 0x05)             \
    KEY(5, '5', '%', 0x06)             \
    KEY(6, '6', '^', 0x07)             \
    KEY(7, '7', '&', 0x08)             \
    KEY(8, '8', '*', 0x09)             \
    KEY(9, '9', '(', 0x0A)             \
    KEY(0, '0', ')', 0x0B)             \
    KEY(MINUS, '-', '_', 0x0C)         \
    KEY(EQUALS, '=', '+', 0x0D)        \
    KEY(Q, 'q', 'Q', 0x10)             \
    KEY(W, 'w', 'W', 0x11)             \
    KEY(E, 'e', 'E', 0x12)             \
    KEY(R, 'r', 'R', 0x13)             \
    KEY(T, 't', 'T', 0x14)             \
    KEY(Y, 'y', 'Y', 0x15)             \
    KEY(U, 'u', 'U', 0x16)             \
    KEY(I, 'i', 'I', 0x17)             \
    KEY(O, 'o', 'O', 0x18)             \
    KEY(P, 'p', 'P', 0x19)             \
    KEY(LEFT_BRACKET, '[', '{', 0x1A)  \
    KEY(RIGHT_BRACKET, ']', '}', 0x1B) \
    KEY(A, 'a', 'A', 0x1E)             \
    KEY(S, 's', 'S', 0x1F)             \
    KEY(D, 'd', 'D', 0x20)             \
    KEY(F, 'f', 'F', 0x21)             \
    KEY(G, 'g', 'G', 0x22)             \
    KEY(H, 'h', 'H', 0x23)             \
    KEY(J, 'j', 'J', 0x24)             \
    KEY(K, 'k', 'K', 0x25)             \
    KEY(L, 'l', 'L', 0x26)             \
    KEY(SEMICOLON, ';', ':', 0x27)     \
    KEY(APOSTROPHE, '\'', '"', 0x28)   \
    KEY(GRAVE, '`', '~', 0x29)         \
    KEY(BACKSLASH, '\\', '|', 0x2B)    \
    KEY(Z, 'z', 'Z', 0x2C)             \
    KEY(X, 'x', 'X', 0x2D)             \
    KEY(C, 'c', 'C', 0x2E)             \
    KEY(V, 'v', 'V', 0x2F)             \
    KEY(B, 'b', 'B', 0x30)             \
    KEY(N, 'n', 'N', 0x31)             \
    KEY(M, 'm', 'M', 0x32)             \
    KEY(COMMA, ',', '<', 0x33)         \
    KEY(PERIOD, '.', '>', 0x34)        \
    KEY(SLASH, '/', '?', 0x35)
