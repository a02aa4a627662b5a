// The event queue over the headless host: input scripts' keys, mouse and close request come
// out as events in order, whichever other way of reading the input the program uses, and the
// queue stays bounded.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/input/console.h"
#include "gfx/input/events.h"
#include "gfx/input/keyboard.h"
#include "gfx/input/mouse.h"
#include "gfx/time/clock.h"
#include "gfx/window/window.h"
#include "platform/input.h"
#include "support/display_fixture.h"

namespace {

// An event as one line: "down 1e 'a'", "up 48 ext", "move 10 20", "press 0 10 20", "quit".
std::string shown(const Event& e) {
    char line[64];
    switch (e.type) {
        case EVENT_KEY_DOWN:
        case EVENT_KEY_UP:
            std::snprintf(line, sizeof line, "%s %02x%s", e.type == EVENT_KEY_DOWN ? "down" : "up",
                          e.scan, e.extended ? " ext" : "");
            if (e.character) {
                const size_t n = std::strlen(line);
                const bool printable = e.character >= 0x20 && e.character < 0x7F;
                std::snprintf(line + n, sizeof line - n, printable ? " '%c'" : " \\x%02x",
                              e.character);
            }
            break;
        case EVENT_MOUSE_MOTION:
            std::snprintf(line, sizeof line, "move %d %d", e.x, e.y);
            break;
        case EVENT_MOUSE_DOWN:
        case EVENT_MOUSE_UP:
            std::snprintf(line, sizeof line, "%s %d %d %d",
                          e.type == EVENT_MOUSE_DOWN ? "press" : "release", e.button, e.x, e.y);
            break;
        case EVENT_QUIT:
            return "quit";
        case EVENT_NONE:
            return "none";
    }
    return line;
}

// Every event until wait_event says none will come.
std::vector<std::string> all_events() {
    std::vector<std::string> seen;
    Event e;
    while (wait_event(e)) seen.push_back(shown(e));
    return seen;
}

// How the program reads its input besides the queue.
enum class Besides { nothing, handler, console };

struct QueueCase {
    const char* name;
    Besides besides;
    bool mouse_driver;
    const char* script;
    std::vector<std::string> want;
};

void PrintTo(const QueueCase& c, std::ostream* os) {
    *os << c.name;
}

class EventQueueTest : public MachineTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(EventQueueTest, ScriptComesOutInOrder) {
    const QueueCase& c = GetParam();
    pc::Config config = config_;
    config.script_text = c.script;
    config.mouse_driver = c.mouse_driver;
    reboot(config);
    if (c.besides == Besides::handler) kbd_install();
    EXPECT_EQ(all_events(), c.want);
    if (c.besides == Besides::handler) kbd_remove();
}

const char* const KEYS_SCRIPT =
    "10 key a\n20 keydown Shift\n+0 key A\n+0 keyup Shift\n30 key Up\n40 keydown Kp8\n"
    "+5 keyup Kp8\n50 key Esc\n60 close\n";
const std::vector<std::string> KEYS_EVENTS = {
    "down 1e 'a'",   "up 1e 'a'",   "down 2a",   "down 1e 'A'", "up 1e 'A'",
    "up 2a",         "down 48 ext", "up 48 ext", "down 48 '8'", "up 48 '8'",
    "down 01 \\x1b", "up 01 \\x1b", "quit"};

INSTANTIATE_TEST_SUITE_P(
    Scripts, EventQueueTest,
    ::testing::Values(
        QueueCase{"keys", Besides::nothing, true, KEYS_SCRIPT, KEYS_EVENTS},
        // The handler and the console get the keys too; the queue gets them all the same.
        QueueCase{"keys_beside_the_handler", Besides::handler, true, KEYS_SCRIPT, KEYS_EVENTS},
        QueueCase{"mouse",
                  Besides::nothing,
                  true,
                  "10 move 100 50\n+5 move 101 50\n20 press left\n30 release left\n"
                  "40 move 639 479\n50 click right\n200 press middle\n+0 release middle\n"
                  "210 move 2000 5\n220 close\n",
                  {"move 100 50", "move 101 50", "press 0 101 50", "release 0 101 50",
                   "move 639 479", "press 1 639 479", "release 1 639 479", "press 2 639 479",
                   "release 2 639 479", "move 639 5", "quit"}},
        // Motions one after another, not taken between, are one; a motion to where the pointer
        // is, and a press of a button held, are none.
        QueueCase{"motions_merge",
                  Besides::nothing,
                  true,
                  "10 move 1 1\n+0 move 2 2\n+0 move 3 3\n20 press left\n+0 move 4 4\n"
                  "30 move 4 4\n+0 press left\n40 close\n",
                  {"move 3 3", "press 0 3 3", "move 4 4", "quit"}},
        QueueCase{"no_mouse_driver_no_mouse_events",
                  Besides::nothing,
                  false,
                  "10 move 1 1\n20 click left\n30 key x\n40 close\n",
                  {"down 2d 'x'", "up 2d 'x'", "quit"}},
        // Closing twice is one quit; what came with it is still taken.
        QueueCase{"one_quit",
                  Besides::nothing,
                  true,
                  "10 close\n+0 key q\n20 close\n",
                  {"quit", "down 10 'q'", "up 10 'q'"}}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST_F(MachineTest, QueueTakesNothingFromTheConsoleOrTheMouse) {
    std::string error;
    ASSERT_TRUE(pc::add_script("10 type hi\n20 move 320 240\n+0 press left\n", error)) << error;
    mouse_init(1280, 960);
    delay_ms(30);
    std::vector<std::string> seen;
    Event e;
    while (poll_event(e)) seen.push_back(shown(e));
    EXPECT_EQ(seen, (std::vector<std::string>{"down 23 'h'", "up 23 'h'", "down 17 'i'",
                                              "up 17 'i'", "move 320 240", "press 0 320 240"}));
    // Everything the queue gave is still there for the console and the driver.
    ASSERT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), 'h');
    EXPECT_EQ(read_key(), 'i');
    mouse_read();
    EXPECT_EQ(mouse.buttons, 1);
    EXPECT_EQ(mouse.x, 640);  // two mouse units a pixel
    EXPECT_EQ(mouse.y, 480);
    // And what the console took is still in a queue not yet read.
    ASSERT_TRUE(pc::add_script("+1 key z\n", error)) << error;
    delay_ms(2);
    EXPECT_EQ(read_key(), 'z');
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(shown(e), "down 2c 'z'");
}

// 200 keys typed at once, 400 events, with a close request before or after them; what the
// full queue keeps of them, as the first and last of the events taken.
struct OverflowCase {
    const char* name;
    const char* before;
    const char* after;
    std::vector<std::string> first_and_last;  // the first two and the last two taken
};

TEST_F(MachineTest, FullQueueDropsTheOldestButNeverTheQuit) {
    const OverflowCase cases[] = {
        // The newest 256 of the 401: from event 145 (the up of key 72) to the quit.
        {"keys then close", "", "+10 close\n", {"up 16 'u'", "down 2f 'v'", "up 13 'r'", "quit"}},
        // The quit stays first, and the newest 255 of the keys' 400 events after it.
        {"close then keys", "5 close\n", "", {"quit", "up 16 'u'", "down 13 'r'", "up 13 'r'"}},
    };
    std::string keys = "10 type ";
    for (int i = 0; i < 200; ++i) keys += char('a' + i % 26);  // key 72 is u, key 199 is r
    for (const OverflowCase& c : cases) {
        pc::Config config = config_;
        config.script_text = std::string(c.before) + keys + "\n" + c.after;
        reboot(config);
        delay_ms(30);
        std::vector<std::string> seen;
        Event e;
        while (poll_event(e)) seen.push_back(shown(e));
        ASSERT_GE(seen.size(), 2u) << c.name;
        EXPECT_EQ(seen.size(), size_t(EVENT_QUEUE_SIZE)) << c.name;
        EXPECT_EQ((std::vector<std::string>{seen[0], seen[1], seen[seen.size() - 2], seen.back()}),
                  c.first_and_last)
            << c.name;
        EXPECT_FALSE(wait_event(e)) << c.name;  // the quit was taken: nothing more will come
    }
}

TEST_F(MachineTest, SignalToEndIsOneQuitEvent) {
    Event e;
    EXPECT_FALSE(poll_event(e));
    std::raise(SIGTERM);
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.type, EVENT_QUIT);
    EXPECT_FALSE(poll_event(e));
    EXPECT_FALSE(wait_event(e));  // no event will come: it does not wait for ever
    EXPECT_TRUE(quit_requested());
}

TEST_F(MachineTest, HeadlessHostHasNoWindowToChange) {
    EXPECT_FALSE(set_window_title("game"));
    EXPECT_FALSE(set_window_title(nullptr));
    EXPECT_FALSE(set_window_scale(2));
    EXPECT_FALSE(set_window_scale(-1));
    EXPECT_FALSE(set_fullscreen(true));
    EXPECT_FALSE(set_fullscreen(false));
}

}  // namespace
