// The web host's keyboard: DOM key events become the same machine keys as the window host's.
#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/web/web_keys.h"
#include "platform/input.h"

namespace {

struct KeyCase {
    const char* code;
    const char* typed;
    bool shift, ctrl;
    uint8_t scan, ascii;
    bool extended;
};

// Scan codes and characters are those of the machine's own key names (key_by_name).
const KeyCase CASES[] = {
    {"KeyA", "a", false, false, 0x1E, 'a', false},
    {"KeyA", "A", true, false, 0x1E, 'A', false},
    {"KeyA", "A", false, false, 0x1E, 'A', false},  // Caps Lock on
    {"KeyA", "a", true, false, 0x1E, 'a', false},   // Caps Lock and Shift
    {"KeyQ", "q", false, false, 0x10, 'q', false},
    {"KeyC", "c", false, true, 0x2E, 0x03, false},  // Ctrl+C types ^C
    {"Digit1", "!", true, false, 0x02, '!', false},
    {"Digit0", "0", false, false, 0x0B, '0', false},
    {"BracketRight", "]", false, false, 0x1B, ']', false},
    {"BracketLeft", "{", true, false, 0x1A, '{', false},
    {"Period", ".", false, false, 0x34, '.', false},
    {"Space", " ", false, false, 0x39, ' ', false},
    {"Enter", "Enter", false, false, 0x1C, 0x0D, false},
    {"NumpadEnter", "Enter", false, false, 0x1C, 0x0D, true},
    {"Backspace", "Backspace", false, false, 0x0E, 0x08, false},
    {"Escape", "Escape", false, false, 0x01, 0x1B, false},
    {"ArrowUp", "ArrowUp", false, false, 0x48, 0, true},
    {"Numpad8", "8", false, false, 0x48, '8', false},      // Num Lock on: it types
    {"Numpad8", "ArrowUp", false, false, 0x48, 0, false},  // Num Lock off: it moves
    {"ControlRight", "Control", false, false, 0x1D, 0, true},
    {"F12", "F12", false, false, 0x58, 0, false},
};

TEST(WebKeys, DomCodesBecomeTheMachinesKeys) {
    for (const KeyCase& c : CASES) {
        SCOPED_TRACE(std::string(c.code) + " typing " + c.typed);
        pc::HeldKeys held;
        held.shift = c.shift;
        held.ctrl = c.ctrl;
        pc::Key key;
        ASSERT_EQ(pc::web_key(c.code, c.typed, true, held, key), pc::HostKey::to_machine);
        EXPECT_EQ(key.scan, c.scan);
        EXPECT_EQ(key.ascii, c.ascii);
        EXPECT_EQ(key.extended, c.extended);
    }
}

TEST(WebKeys, KeysTheMachineHasNotGotAreRefused) {
    for (const char* code : {"MediaPlayPause", "MetaLeft", "Numpad5", "", "KeyAA", "Digit"}) {
        pc::Key key;
        EXPECT_EQ(pc::web_key(code, "x", true, pc::HeldKeys{}, key), pc::HostKey::unknown) << code;
    }
}

// Alt with either Enter going down is the page's full screen, as in the window.
TEST(WebKeys, AltEnterIsFullScreen) {
    pc::HeldKeys alt;
    alt.alt = true;
    pc::Key key;
    EXPECT_EQ(pc::web_key("Enter", "Enter", true, alt, key), pc::HostKey::full_screen);
    EXPECT_EQ(pc::web_key("NumpadEnter", "Enter", true, alt, key), pc::HostKey::full_screen);
    EXPECT_EQ(pc::web_key("Enter", "Enter", true, pc::HeldKeys{}, key), pc::HostKey::to_machine);
}

}  // namespace
