// The keyboard interrupt handler over the virtual PC: flags from set-1 make and break codes, the
// vector-9 hook, the silent console while it is installed, and the controller's IRQ 1.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/input/console.h"
#include "gfx/input/keyboard.h"
#include "gfx/time/clock.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/pc.h"
#include "support/display_fixture.h"

namespace {

using Flag = volatile int32_t KeyFlags::*;

struct NamedFlag {
    const char* name;
    Flag flag;
};
const NamedFlag ALL_FLAGS[] = {
    {"key_up", &KeyFlags::key_up},       {"key_down", &KeyFlags::key_down},
    {"key_left", &KeyFlags::key_left},   {"key_right", &KeyFlags::key_right},
    {"key_alt", &KeyFlags::key_alt},     {"key_ctrl", &KeyFlags::key_ctrl},
    {"key_space", &KeyFlags::key_space}, {"key_enter", &KeyFlags::key_enter},
    {"key_esc", &KeyFlags::key_esc},
};

// The nine flags as plain values, in the order of ALL_FLAGS.
std::array<int, 9> values(const KeyFlags& f) {
    std::array<int, 9> v{};
    for (size_t i = 0; i < 9; ++i) v[i] = f.*ALL_FLAGS[i].flag;
    return v;
}

std::array<int, 9> only(Flag flag) {
    KeyFlags f = {};
    f.*flag = 1;
    return values(f);
}

// What the handler saw: each controller byte and the flags right after it.
struct Seen {
    uint8_t byte;
    std::array<int, 9> flags;
};
std::vector<Seen> seen;

// Hooked over kbd_handler to watch it byte by byte.
void watching_handler() {
    kbd_handler();
    seen.push_back({last_scan, values(key_flags)});
}

int other_calls = 0;
// Another program's handler, in place before kbd_install.
void other_handler() {
    pc::inp(0x60);
    ++other_calls;
    pc::outp(0x20, 0x20);
}

int forgetful_calls = 0;
// A handler that never sends the end of interrupt.
void forgetful_handler() {
    pc::inp(0x60);
    ++forgetful_calls;
}

void set_vector9(pc::InterruptHandler handler) {
    pc::Regs r;
    r.eax = 0x2509;
    r.ptr = reinterpret_cast<void*>(handler);
    pc::int386(0x21, r);
}

pc::InterruptHandler vector9() {
    pc::Regs r;
    r.eax = 0x3509;
    pc::int386(0x21, r);
    return reinterpret_cast<pc::InterruptHandler>(r.ptr);
}

class KeyboardTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        key_flags = KeyFlags{};
        last_scan = 0;
        seen.clear();
        other_calls = 0;
        forgetful_calls = 0;
    }
    // Runs script lines (times relative to now) and lets the machine deliver them.
    void keys(const std::string& text) {
        std::string error;
        ASSERT_TRUE(pc::add_script(text, error)) << error;
        delay_ms(200);
    }
    void install_watched() {
        kbd_install();
        set_vector9(watching_handler);
    }
};

struct KeyCase {
    const char* key;  // script name
    uint8_t make;
    bool extended;
    Flag flag;
};

// Every key that drives a flag, on the main block, the grey block and the keypad.
const KeyCase KEY_CASES[] = {
    {"Esc", 0x01, false, &KeyFlags::key_esc},      {"Enter", 0x1C, false, &KeyFlags::key_enter},
    {"KpEnter", 0x1C, true, &KeyFlags::key_enter}, {"Ctrl", 0x1D, false, &KeyFlags::key_ctrl},
    {"RCtrl", 0x1D, true, &KeyFlags::key_ctrl},    {"Alt", 0x38, false, &KeyFlags::key_alt},
    {"RAlt", 0x38, true, &KeyFlags::key_alt},      {"Space", 0x39, false, &KeyFlags::key_space},
    {"Up", 0x48, true, &KeyFlags::key_up},         {"Kp8", 0x48, false, &KeyFlags::key_up},
    {"Left", 0x4B, true, &KeyFlags::key_left},     {"Kp4", 0x4B, false, &KeyFlags::key_left},
    {"Right", 0x4D, true, &KeyFlags::key_right},   {"Kp6", 0x4D, false, &KeyFlags::key_right},
    {"Down", 0x50, true, &KeyFlags::key_down},     {"Kp2", 0x50, false, &KeyFlags::key_down},
};

TEST_F(KeyboardTest, EveryMakeCodeSetsItsFlagAndItsBreakCodeClearsIt) {
    install_watched();
    const std::array<int, 9> none = values(KeyFlags{});
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(c.key);
        seen.clear();
        keys(std::string("0 keydown ") + c.key + "\n");
        keys(std::string("0 keyup ") + c.key + "\n");
        std::vector<Seen> want;
        if (c.extended) want.push_back({0xE0, none});  // the prefix changes nothing
        want.push_back({c.make, only(c.flag)});
        if (c.extended) want.push_back({0xE0, only(c.flag)});
        want.push_back({uint8_t(c.make | 0x80), none});
        ASSERT_EQ(seen.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(seen[i].byte, want[i].byte) << i;
            EXPECT_EQ(seen[i].flags, want[i].flags) << i;
        }
        EXPECT_EQ(last_scan, c.make | 0x80);
    }
    kbd_remove();
}

// Letters, function keys, Shift, the grey Home key and the E0h prefix drive no flag, whether
// the nine flags are all clear or all set.
TEST_F(KeyboardTest, OtherBytesChangeNoFlag) {
    install_watched();
    const char* const others = "0 key a\n0 key F1\n0 key Shift\n0 key Home\n0 key 7\n0 key Tab\n";
    for (int held = 0; held <= 1; ++held) {
        SCOPED_TRACE(held ? "all held" : "none held");
        if (held) {
            keys(
                "0 keydown Esc\n0 keydown Enter\n0 keydown Ctrl\n0 keydown Alt\n0 keydown Space\n"
                "0 keydown Up\n0 keydown Down\n0 keydown Left\n0 keydown Right\n");
        }
        std::array<int, 9> want;
        want.fill(held);
        ASSERT_EQ(values(key_flags), want);
        seen.clear();
        keys(others);
        ASSERT_EQ(seen.size(), 14u);  // two bytes a key, and two E0h prefixes for Home
        for (const Seen& s : seen) EXPECT_EQ(s.flags, want) << int(s.byte);
        EXPECT_EQ(seen[0].byte, 0x1E);  // 'a' make, then break
        EXPECT_EQ(seen[1].byte, 0x9E);
        EXPECT_EQ(seen[6].byte, 0xE0);  // Home: E0 47, E0 C7
        EXPECT_EQ(seen[7].byte, 0x47);
        EXPECT_EQ(last_scan, 0x8F);  // Tab's break code came last
    }
    kbd_remove();
}

TEST_F(KeyboardTest, AutoRepeatHoldsTheFlag) {
    install_watched();
    keys("0 keydown Right\n+30 keydown Right\n+30 keydown Right\n+30 keydown Right\n");
    ASSERT_EQ(seen.size(), 8u);  // E0 4D four times
    EXPECT_EQ(seen[0].flags, values(KeyFlags{}));
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].byte, i % 2 ? 0x4D : 0xE0);
        EXPECT_EQ(seen[i].flags, only(&KeyFlags::key_right)) << i;
    }
    keys("0 keyup Right\n");
    EXPECT_EQ(key_flags.key_right, 0);
    kbd_remove();
}

TEST_F(KeyboardTest, LeftAndRightKeysShareOneFlag) {
    kbd_install();
    struct Step {
        const char* line;
        int ctrl, alt;
    };
    const Step steps[] = {
        {"0 keydown Ctrl", 1, 0},  {"0 keydown RCtrl", 1, 0}, {"0 keyup RCtrl", 0, 0},
        {"0 keydown RCtrl", 1, 0}, {"0 keyup Ctrl", 0, 0},    {"0 keydown RAlt", 0, 1},
        {"0 keydown Alt", 0, 1},   {"0 keyup Alt", 0, 0},
    };
    for (const Step& s : steps) {
        keys(std::string(s.line) + "\n");
        EXPECT_EQ(key_flags.key_ctrl, s.ctrl) << s.line;
        EXPECT_EQ(key_flags.key_alt, s.alt) << s.line;
    }
    kbd_remove();
}

TEST_F(KeyboardTest, ConsoleIsSilentWhileInstalledAndBackAfterRemoval) {
    kbd_install();
    keys("0 type hello\n0 key Enter\n0 key Up\n0 key Esc\n0 keydown Space\n");
    EXPECT_EQ(key_waiting(), 0);
    EXPECT_EQ(key_flags.key_space, 1);
    kbd_remove();
    // The flags keep their last values: the release goes to the BIOS now.
    keys("0 keyup Space\n");
    EXPECT_EQ(key_flags.key_space, 1);
    keys("0 key a\n0 key Up\n");
    ASSERT_NE(key_waiting(), 0);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 0x48);
    EXPECT_EQ(key_waiting(), 0);
}

TEST_F(KeyboardTest, InstallSavesTheVectorAndRemovePutsItBack) {
    set_vector9(other_handler);
    keys("0 key a\n");
    EXPECT_EQ(other_calls, 2);
    key_state[0x1E] = 1;
    key_state[0x00] = 1;
    kbd_install();
    EXPECT_EQ(vector9(), &kbd_handler);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(key_state[i], 0) << i;
    keys("0 key Up\n");
    EXPECT_EQ(other_calls, 2);  // the replaced handler is never called
    for (int i = 0; i < 256; ++i) {
        bool arrived = i == 0xE0 || i == 0x48 || i == 0xC8;
        EXPECT_EQ(key_state[i], arrived ? 1 : 0) << i;
    }
    kbd_remove();
    EXPECT_EQ(vector9(), &other_handler);
    keys("0 key b\n");
    EXPECT_EQ(other_calls, 4);
    EXPECT_EQ(key_flags.key_up, 0);
}

TEST_F(KeyboardTest, RemovingRestoresTheBiosHandler) {
    EXPECT_EQ(vector9(), nullptr);  // the BIOS's own handler
    kbd_install();
    kbd_remove();
    EXPECT_EQ(vector9(), nullptr);
    keys("0 key x\n");
    EXPECT_EQ(read_key(), 'x');
}

// The interrupt controller raises IRQ 1 again only after an end of interrupt: every byte
// reached kbd_handler above because it sends one; a handler that does not gets one byte.
TEST_F(KeyboardTest, IrqWaitsForTheEndOfInterrupt) {
    set_vector9(forgetful_handler);
    keys("0 key a\n0 key b\n");
    EXPECT_EQ(forgetful_calls, 1);
    pc::outp(0x20, 0x20);  // acknowledged late: the next byte comes
    EXPECT_EQ(forgetful_calls, 2);
    // The keyboard's buffer holds a few bytes meanwhile and drops the rest.
    keys("0 type abcdefghijklmnopqrstuvwxyz\n");
    for (int i = 0; i < 40; ++i) pc::outp(0x20, 0x20);
    EXPECT_EQ(forgetful_calls, 2 + 16);
    EXPECT_EQ(key_waiting(), 0);
}

// The rules every host's keys go through, once: a host names its key and says what is held.
TEST(HostKeys, SharedRulesMakeTheMachinesKeys) {
    using pc::HostKey;
    struct Case {
        const char* name;
        bool down;
        pc::HeldKeys held;
        HostKey result;
        uint8_t scan, ascii;
        bool extended;
    };
    constexpr pc::HeldKeys NONE{}, SHIFT{.shift = true}, CTRL{.ctrl = true}, ALT{.alt = true};
    constexpr pc::HeldKeys CAPS{.caps_lock = true}, NUM{.num_lock = true};
    constexpr pc::HeldKeys SHIFT_CAPS{.shift = true, .caps_lock = true};
    constexpr pc::HeldKeys CTRL_SHIFT{.shift = true, .ctrl = true};
    const Case cases[] = {
        {"a", true, NONE, HostKey::to_machine, 0x1E, 'a', false},
        {"a", true, SHIFT, HostKey::to_machine, 0x1E, 'A', false},
        {"a", true, CAPS, HostKey::to_machine, 0x1E, 'A', false},
        {"a", false, SHIFT_CAPS, HostKey::to_machine, 0x1E, 'a', false},
        {"1", true, SHIFT, HostKey::to_machine, 0x02, '!', false},
        {"1", true, CAPS, HostKey::to_machine, 0x02, '1', false},  // Caps Lock: letters only
        {"c", true, CTRL, HostKey::to_machine, 0x2E, 0x03, false},
        {"z", true, CTRL_SHIFT, HostKey::to_machine, 0x2C, 0x1A, false},
        {"[", true, CTRL, HostKey::to_machine, 0x1A, '[', false},
        {" ", true, SHIFT, HostKey::to_machine, 0x39, ' ', false},
        {"Kp8", true, NUM, HostKey::to_machine, 0x48, '8', false},
        {"Kp2", true, NONE, HostKey::to_machine, 0x50, 0, false},  // Num Lock off: it moves
        {"Up", true, NUM, HostKey::to_machine, 0x48, 0, true},
        {"Enter", true, ALT, HostKey::full_screen, 0, 0, false},
        {"KpEnter", true, ALT, HostKey::full_screen, 0, 0, false},
        {"Enter", false, ALT, HostKey::to_machine, 0x1C, 0x0D, false},
        {"Enter", true, CTRL, HostKey::to_machine, 0x1C, 0x0D, false},
        {"F1", true, CTRL, HostKey::to_machine, 0x3B, 0, false},
        {"RAlt", true, ALT, HostKey::to_machine, 0x38, 0, true},
        {"Hyper", true, NONE, HostKey::unknown, 0, 0, false},
        {"A", true, NONE, HostKey::unknown, 0, 0, false},  // printable keys come unshifted
        {"\x01", true, NONE, HostKey::unknown, 0, 0, false},
        {"", true, NONE, HostKey::unknown, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + (c.down ? "' down" : "' up"));
        pc::Key key;
        ASSERT_EQ(pc::host_key_to_machine(c.name, c.down, c.held, key), c.result);
        if (c.result != HostKey::to_machine) continue;
        EXPECT_EQ(key.scan, c.scan);
        EXPECT_EQ(key.ascii, c.ascii);
        EXPECT_EQ(key.extended, c.extended);
    }
}

// A host's key reaches the console; Alt+Enter never does.
TEST_F(KeyboardTest, HostKeysReachTheConsoleButAltEnter) {
    const pc::HeldKeys alt{.alt = true}, shift{.shift = true};
    EXPECT_EQ(pc::host_key_event("Enter", true, alt), pc::HostKey::full_screen);
    EXPECT_EQ(pc::host_key_event("Enter", false, alt), pc::HostKey::to_machine);
    EXPECT_EQ(pc::host_key_event("q", true, shift), pc::HostKey::to_machine);
    EXPECT_EQ(pc::host_key_event("q", false, shift), pc::HostKey::to_machine);
    ASSERT_NE(key_waiting(), 0);
    EXPECT_EQ(read_key(), 'Q');
    EXPECT_EQ(key_waiting(), 0);
}

// Key names, checked by hand against the set-1 make codes of a PC keyboard.
TEST(KeyNames, AreTheSetOneMakeCodes) {
    struct Case {
        const char* what;
        uint8_t constant, make;
    };
    const Case cases[] = {
        {"Esc", KEY_ESC, 0x01},      {"1", KEY_1, 0x02},
        {"0", KEY_0, 0x0B},          {"Backspace", KEY_BACKSPACE, 0x0E},
        {"Tab", KEY_TAB, 0x0F},      {"Q", KEY_Q, 0x10},
        {"Enter", KEY_ENTER, 0x1C},  {"Ctrl", KEY_CTRL, 0x1D},
        {"A", KEY_A, 0x1E},          {"Shift", KEY_SHIFT, 0x2A},
        {"Z", KEY_Z, 0x2C},          {"M", KEY_M, 0x32},
        {"/", KEY_SLASH, 0x35},      {"Alt", KEY_ALT, 0x38},
        {"Space", KEY_SPACE, 0x39},  {"F1", KEY_F1, 0x3B},
        {"F10", KEY_F10, 0x44},      {"F11", KEY_F11, 0x57},
        {"F12", KEY_F12, 0x58},      {"Up", KEY_UP, 0x48},
        {"Kp8", KEY_KP8, 0x48},      {"Del", KEY_DEL, 0x53},
        {"RCtrl", KEY_RCTRL, 0x1D},  {"`", KEY_GRAVE, 0x29},
        {"\\", KEY_BACKSLASH, 0x2B}, {"'", KEY_APOSTROPHE, 0x28},
    };
    for (const Case& c : cases) EXPECT_EQ(c.constant, c.make) << c.what;
}

// Every key an input script can name is held from its make code to its break code.
TEST_F(KeyboardTest, EveryNamedKeyIsHeldBetweenDownAndUp) {
    kbd_install();
    std::vector<std::pair<std::string, uint8_t>> all;
#define NAMED(id, name, scan, ascii, extended) all.push_back({name, KEY_##id});
#define CHAR(id, plain, shifted, scan) all.push_back({std::string(1, plain), KEY_##id});
    INK_NAMED_KEYS(NAMED)
    INK_CHAR_KEYS(CHAR)
#undef NAMED
#undef CHAR
    ASSERT_EQ(all.size(), 37u + 47u);
    EXPECT_FALSE(any_key_held());
    for (const auto& [name, key] : all) {
        keys("0 keydown " + name + "\n");
        EXPECT_TRUE(key_held(key)) << name;
        EXPECT_TRUE(any_key_held()) << name;
        keys("0 keyup " + name + "\n");
        EXPECT_FALSE(key_held(key)) << name;
        EXPECT_FALSE(any_key_held()) << name;
    }
    kbd_remove();
}

TEST_F(KeyboardTest, HeldKeysAreTheirOwnAndClearedByInstall) {
    kbd_install();
    keys("0 keydown a\n0 keydown Left\n0 keydown Shift\n0 keyup Left\n");
    EXPECT_TRUE(key_held(KEY_A));
    EXPECT_TRUE(key_held(KEY_SHIFT));
    EXPECT_FALSE(key_held(KEY_LEFT));
    EXPECT_FALSE(key_held(KEY_S));
    // A tap between two looks is over before the second: not held.
    keys("0 key x\n");
    EXPECT_FALSE(key_held(KEY_X));
    // No make code is 0 or 80h and above; the E0h prefix is no key.
    for (int v : {-1, 0, 0x60, 0x80, 0xE0, 0xFF, 1000}) EXPECT_FALSE(key_held(v)) << v;
    kbd_remove();
    kbd_install();
    EXPECT_FALSE(any_key_held());
    kbd_remove();
}

// The documentation of input scripts lists the named keys as the machine has them.
TEST(HostKeys, TheScriptDocumentationListsTheNamedKeys) {
    std::ifstream in(std::string(INK_SOURCE_DIR) + "/docs/input-script.md");
    std::string line, paragraph;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("The named keys", 0) == 0) inside = true;
        if (inside && line.empty()) break;
        if (inside) paragraph += line + " ";
    }
    ASSERT_FALSE(paragraph.empty()) << "no paragraph that begins with 'The named keys'";
    std::vector<std::string> listed;
    const size_t colon = paragraph.find(':');
    ASSERT_NE(colon, std::string::npos);
    for (size_t at = paragraph.find('`', colon); at != std::string::npos;) {
        const size_t end = paragraph.find('`', at + 1);
        ASSERT_NE(end, std::string::npos);
        listed.push_back(paragraph.substr(at + 1, end - at - 1));
        at = paragraph.find('`', end + 1);
    }
    std::vector<std::string> names;
    for (const pc::NamedKey& k : pc::NAMED_KEYS) names.push_back(k.name);
    EXPECT_EQ(listed, names);
}

// The reference names every key constant.
TEST(KeyNames, TheReferenceNamesEveryKey) {
    std::ifstream in(std::string(INK_SOURCE_DIR) + "/docs/api.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string reference = text.str();
    ASSERT_NE(reference.find("`KeyName`"), std::string::npos);
#define NAMED(id, ...) EXPECT_NE(reference.find("`KEY_" #id "`"), std::string::npos) << #id;
    INK_NAMED_KEYS(NAMED)
    INK_CHAR_KEYS(NAMED)
#undef NAMED
}

}  // namespace
