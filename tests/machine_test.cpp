// The virtual PC's services as the library meets them: console, delays, retrace, clock,
// DPMI memory, the input script and PNG frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/input/console.h"
#include "gfx/time/clock.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/pc.h"
#include "platform/power.h"
#include "platform/script.h"
#include "support/display_fixture.h"

namespace {

constexpr uint64_t MS = 1000000;

void script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(pc::add_script(text, error)) << error;
}

// Reads every key byte that is waiting.
std::vector<int> drain_keys() {
    std::vector<int> bytes;
    while (key_waiting()) bytes.push_back(read_key());
    return bytes;
}

class ConsoleTest : public MachineTest {};

TEST_F(ConsoleTest, KeysArriveAsConsoleBytes) {
    EXPECT_EQ(key_waiting(), 0);
    script(
        "0 type qQ] [\n0 key Enter\n0 key Backspace\n0 key Esc\n0 key Space\n0 key Up\n0 key F1\n");
    delay_ms(1);
    EXPECT_EQ(drain_keys(), (std::vector<int>{'q', 'Q', ']', ' ', '[', 0x0D, 0x08, 0x1B, 0x20, 0,
                                              0x48, 0, 0x3B}));
    EXPECT_EQ(key_waiting(), 0);
}

// Keys typed faster than the program reads them wait for room in the BIOS buffer (15 keys), in
// the order typed; past 4096 waiting, a key is dropped.
TEST_F(ConsoleTest, KeysWaitForRoomInTheBiosBuffer) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    script("0 type " + letters + "\n0 key Enter\n");
    delay_ms(1);
    std::vector<int> want(letters.begin(), letters.end());
    want.push_back(0x0D);
    EXPECT_EQ(drain_keys(), want);

    // 15 in the buffer and 4096 held of the 6000 typed at once; then keys come again.
    std::string lines;
    for (int i = 0; i < 3; ++i)
        lines += "0 type " + std::string(2000, i == 2 ? 'c' : "ab"[i]) + "\n";
    script(lines + "+5 key z\n");
    delay_ms(1);
    std::vector<int> kept = drain_keys();
    ASSERT_EQ(kept.size(), 15u + 4096u);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 'a'), 2000);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 'b'), 2000);
    EXPECT_EQ(std::count(kept.begin(), kept.begin() + 4000, 'a'), 2000) << "in the order typed";
    EXPECT_EQ(kept.back(), 'c');
    delay_ms(10);
    EXPECT_EQ(drain_keys(), std::vector<int>{'z'});
}

TEST_F(ConsoleTest, KeyWaitingTakesNothing) {
    script("0 key a\n");
    delay_ms(1);
    EXPECT_NE(key_waiting(), 0);
    EXPECT_NE(key_waiting(), 0);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(key_waiting(), 0);
}

TEST_F(ConsoleTest, KeysComeAtTheirTime) {
    script("100 key a\n+50 key b\n");
    delay_ms(99);
    EXPECT_EQ(key_waiting(), 0);
    delay_ms(1);
    EXPECT_EQ(drain_keys(), std::vector<int>{'a'});
    delay_ms(49);
    EXPECT_EQ(key_waiting(), 0);
    delay_ms(1);
    EXPECT_EQ(drain_keys(), std::vector<int>{'b'});
}

// A key pressed from outside comes at its time on the machine's clock, as a script's does, and
// keys given for the same time come in the order given.
TEST_F(ConsoleTest, KeysPressedFromOutsideComeAtTheirTime) {
    const auto key = [](const char* name) {
        pc::Key k;
        EXPECT_TRUE(pc::key_by_name(name, k)) << name;
        return k;
    };
    pc::press_key(key("a"), 0);
    EXPECT_EQ(drain_keys(), std::vector<int>{'a'}) << "now is at the next look";
    pc::press_key(key("c"), 150 * MS);
    pc::press_key(key("b"), 100 * MS);
    pc::press_key(key("d"), 150 * MS);
    delay_ms(99);
    EXPECT_EQ(key_waiting(), 0);
    delay_ms(1);
    EXPECT_EQ(drain_keys(), std::vector<int>{'b'});
    delay_ms(49);
    EXPECT_EQ(key_waiting(), 0);
    delay_ms(1);
    EXPECT_EQ(drain_keys(), (std::vector<int>{'c', 'd'}));
}

// Hosts that follow real time press a key from outside when they look at their input at or
// after its time: in time order, keys for the same time in the order given.
TEST_F(ConsoleTest, RealTimeHostsPressKeysWhenTheyAreDue) {
    struct RealTimeHost : pc::Host {
        uint64_t now = 0;
        uint64_t now_ns() override { return now; }
        void wait_until(uint64_t t) override { now = t; }
        void poll() override { press_keys_due(now); }
    } host;
    pc::Key a, b, c;
    ASSERT_TRUE(pc::key_by_name("a", a) && pc::key_by_name("b", b) && pc::key_by_name("c", c));
    host.press_key(a, 0);
    EXPECT_EQ(drain_keys(), std::vector<int>{'a'}) << "due at once";
    host.press_key(c, 200);
    host.press_key(b, 100);
    host.now = 150;
    host.poll();
    EXPECT_EQ(drain_keys(), std::vector<int>{'b'});
    host.press_key(a, 200);
    host.now = 250;
    host.poll();
    EXPECT_EQ(drain_keys(), (std::vector<int>{'c', 'a'}));
    host.poll();
    EXPECT_EQ(drain_keys(), std::vector<int>{}) << "each key once";
}

TEST_F(ConsoleTest, DelayAdvancesTheVirtualClockExactly) {
    uint64_t t0 = pc::now_ns();
    delay_ms(0);
    EXPECT_EQ(pc::now_ns(), t0);
    delay_ms(50);
    EXPECT_EQ(pc::now_ns(), t0 + 50 * MS);
    delay_ms(70000);  // longer than one BIOS wait can express
    EXPECT_EQ(pc::now_ns(), t0 + 70050 * MS);
}

TEST_F(ConsoleTest, CloseEventIsAQuitRequest) {
    script("20 close\n");
    EXPECT_FALSE(quit_requested());
    delay_ms(20);
    EXPECT_TRUE(quit_requested());
}

TEST_F(ConsoleTest, TimeOfDaySecondsChangeOncePerSecond) {
    auto seconds = [] {
        pc::Regs r;
        r.eax = 0x2C00;
        pc::int386(0x21, r);
        return pc::hi8(r.edx);
    };
    int changes = 0, last = seconds();
    for (int i = 0; i < 1000; ++i) {
        delay_ms(10);
        int s = seconds();
        if (s != last) ++changes;
        last = s;
    }
    EXPECT_EQ(changes, 10);
}

TEST_F(ConsoleTest, DosMemoryBlocksAreDistinctUntilExhausted) {
    auto allocate = [](uint16_t paragraphs, uint16_t& segment) {
        pc::Regs r;
        r.eax = 0x0100;
        r.ebx = paragraphs;
        pc::int386(0x31, r);
        segment = pc::lo16(r.eax);
        return r.cflag == 0;
    };
    uint16_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(allocate(0x20, a));
    ASSERT_TRUE(allocate(0x20, b));
    EXPECT_EQ(b, a + 0x20);
    EXPECT_FALSE(allocate(0xFFFF, c));
}

// The card's counters go on past 2^31 calls, as a machine running for hours reaches them.
TEST_F(ConsoleTest, CountersGoPastTwoToTheThirtyOne) {
    struct Counted {
        int64_t pc::Counters::*field;
        void (*call)();
    };
    const Counted cases[] = {
        {&pc::Counters::dac_index_writes, [] { pc::outp(0x3C8, 0); }},
        {&pc::Counters::dac_data_writes, [] { pc::outp(0x3C9, 0); }},
        {&pc::Counters::retrace_reads, [] { pc::inp(0x3DA); }},
        {&pc::Counters::int10,
         [] {
             pc::Regs r;
             r.eax = 0x0F00;  // get video mode
             pc::int386(0x10, r);
         }},
    };
    for (const Counted& c : cases) {
        pc::counters().*c.field = INT32_MAX;
        c.call();
        EXPECT_EQ(pc::counters().*c.field, int64_t{INT32_MAX} + 1);
    }
}

// The record of window positions is bounded: a program switching banks for days keeps only
// the newest positions, oldest dropped first, so its memory does not grow without end.
TEST_F(ConsoleTest, WindowPositionRecordKeepsTheNewest) {
    // Past the bound once; the window moves only in the last calls, which keeps this quick.
    const uint32_t calls = 1'500'000;
    for (uint32_t i = 0; i < calls; ++i) {
        set_window_position(i + 10 < calls ? 0 : static_cast<uint16_t>(i % 5));
    }
    const auto& positions = pc::counters().window_positions;
    EXPECT_EQ(pc::counters().vbe_set_window, int64_t{calls});
    EXPECT_LE(positions.size(), size_t{1} << 20);
    EXPECT_GE(positions.size(), size_t{1} << 19);
    // The newest are kept, in order.
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(positions[positions.size() - 1 - k], (calls - 1 - k) % 5) << k;
    }
}

class RetraceTest : public DisplayTest {};

TEST_F(RetraceTest, PresentsFollowTheRetraceAtSixtyHertz) {
    present();
    uint64_t t0 = pc::now_ns();
    for (int i = 0; i < 60; ++i) present();
    EXPECT_EQ(pc::now_ns() - t0, 1000 * MS);  // exactly one second, no drift
}

TEST_F(RetraceTest, PacingOffPresentsWithoutPassingTime) {
    pc::Config c = config_;
    c.retrace_hz = 0;
    reboot(c);
    ASSERT_EQ(gfx_open(0x101), 0);
    uint64_t t0 = pc::now_ns();
    for (int i = 0; i < 10; ++i) present();
    EXPECT_EQ(pc::now_ns(), t0);
}

TEST_F(RetraceTest, OtherRatesKeepTime) {
    pc::Config c = config_;
    c.retrace_hz = 70;
    reboot(c);
    ASSERT_EQ(gfx_open(0x101), 0);
    present();
    uint64_t t0 = pc::now_ns();
    for (int i = 0; i < 70; ++i) present();
    EXPECT_EQ(pc::now_ns() - t0, 1000 * MS);
}

TEST_F(RetraceTest, CaptureEventWritesThePicture) {
    ScratchDir dir;
    pc::Config c = config_;
    c.capture_dir = dir.path();
    reboot(c);
    ASSERT_EQ(gfx_open(0x101), 0);
    script("+5 capture shot.png\n");
    clear_back(12);
    screen.back[641] = 200;
    present();
    pc::Frame f;
    ASSERT_TRUE(pc::read_png(dir.path() + "/shot.png", f));
    ASSERT_EQ(f.width, 640);
    EXPECT_EQ(f.pixels[0], 12);
    EXPECT_EQ(f.pixels[641], 200);
    EXPECT_EQ(std::memcmp(f.dac, pc::scan_out().dac, 768), 0);
}

TEST_F(RetraceTest, LastFrameIsWrittenWhenTextModeReturns) {
    ScratchDir dir;
    pc::Config c = config_;
    c.last_frame = dir.path() + "/last.png";
    reboot(c);
    ASSERT_EQ(gfx_open(0x101), 0);
    clear_back(3);
    present();
    gfx_close();
    pc::Frame f;
    ASSERT_TRUE(pc::read_png(c.last_frame, f));
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.pixels[307199], 3);
    ASSERT_EQ(gfx_open(0x101), 0);  // the fixture closes it again
}

// A machine that cannot be powered on says why in one line, with the status a program ends
// with, and is left off; the next boot that can be done is.
TEST(BootTest, FailureIsReturnedWithItsReasonAndStatus) {
    struct Case {
        const char* name;
        std::string script, script_text;
        std::string reason;  // the whole line
    };
    const Case cases[] = {
        {"script_missing", "/nonexistent/input.txt", "",
         "cannot read the input script /nonexistent/input.txt: No such file or directory"},
        // A folder opens, but is no script.
        {"script_is_a_folder", "/", "", "cannot read the input script /: Is a directory"},
        {"script_bad", "", "0 dance\n", "input script (script), line 1: unknown event 'dance'"},
        {"named_script_bad", "moves.txt", "10 move 1\n",
         "input script moves.txt, line 1: move takes two pixel coordinates"},
        // Read a line at a time: a file without line ends is refused once a line is too long.
        {"script_without_line_ends", "/dev/zero", "",
         "input script /dev/zero, line 1: longer than 4096 characters"},
    };
    for (const Case& c : cases) {
        pc::Config config;
        config.host = pc::HostKind::headless;
        config.script = c.script;
        config.script_text = c.script_text;
        pc::BootFailure failure;
        EXPECT_FALSE(pc::boot(config, failure)) << c.name;
        EXPECT_EQ(failure.status, 2) << c.name;
        EXPECT_EQ(failure.reason, c.reason) << c.name;
        EXPECT_FALSE(pc::running()) << c.name;
    }
    pc::Config config;
    config.host = pc::HostKind::headless;
    pc::BootFailure failure;
    EXPECT_TRUE(pc::boot(config, failure)) << failure.reason;
    EXPECT_TRUE(pc::running());
    pc::power_off();
}

// Six-bit DAC levels spread over the whole 8-bit range, both ends exact; bits above the six
// are not part of the level.
TEST(PngTest, DacLevelsWidenToEightBits) {
    const uint8_t cases[][2] = {{0, 0},    {1, 4},    {15, 60},       {16, 65},
                                {32, 130}, {63, 255}, {0x40 | 5, 20}, {0xFF, 255}};
    for (const auto& c : cases) EXPECT_EQ(pc::dac_to_8bit(c[0]), c[1]) << int(c[0]);
}

TEST(PngTest, RoundTripKeepsIndicesAndDac) {
    ScratchDir dir;
    pc::Frame f;
    f.width = 7;
    f.height = 3;
    for (int i = 0; i < 21; ++i) f.pixels.push_back(uint8_t(i * 12));
    for (int i = 0; i < 768; ++i) f.dac[i] = uint8_t(i % 64);
    ASSERT_TRUE(pc::write_png("f.png", f));
    pc::Frame g;
    ASSERT_TRUE(pc::read_png("f.png", g));
    EXPECT_EQ(g.width, 7);
    EXPECT_EQ(g.height, 3);
    EXPECT_EQ(g.pixels, f.pixels);
    EXPECT_EQ(std::memcmp(g.dac, f.dac, 768), 0);
    EXPECT_FALSE(pc::read_png("missing.png", g));
    ASSERT_TRUE(write_file("junk.png", "not a picture"));
    EXPECT_FALSE(pc::read_png("junk.png", g));
}

struct BadScript {
    std::string text;
    const char* error;
};

TEST(ScriptTest, ErrorsNameTheLine) {
    const BadScript cases[] = {
        {"10 jump\n", "line 1: unknown event 'jump'"},
        {"# fine\nabc key a\n", "line 2: 'abc' is not a time in milliseconds"},
        {"10 key a\n5 key b\n", "line 2: times must not go backwards"},
        {"10 move 3\n", "line 1: move takes two pixel coordinates"},
        {"10 press thumb\n", "line 1: press takes left, right or middle"},
        {"10 key Hyper\n", "line 1: no key named 'Hyper'"},
        {"10 capture ../x.png\n",
         "line 1: capture takes a plain file name; INK_CAPTURE_DIR says where"},
        // A zero byte would end the name early: the capture would go to another file.
        {std::string("10 capture a\0b.png\n", 19),
         "line 1: capture takes a plain file name; INK_CAPTURE_DIR says where"},
        {"10 close now\n", "line 1: unexpected 'now'"},
        {"10\n", "line 1: an event is missing after the time"},
        {"99999999999999999999 close\n",
         "line 1: '99999999999999999999' is not a time in milliseconds"},
        // Refused before its characters become events (each a key press and a release).
        {"# fine\n10 type " + std::string(10000000, 'k') + "\n",
         "line 2: longer than 4096 characters"},
        // A character no key gives is named whole, as it was written.
        {"10 type caf\xC3\xA9\n", "line 1: cannot type '\xC3\xA9'"},
        {"10 type \xE4\xBD\xA0\n", "line 1: cannot type '\xE4\xBD\xA0'"},
        {"10 type a\xFF\n", "line 1: cannot type byte 0xFF"},
        {"10 type a\xC3\n", "line 1: cannot type byte 0xC3"},
        {"10 close # now\n20 close now # not a comment before it\n", "line 2: unexpected 'now'"},
        // Control bytes would cut the message short (NUL) or break its line: named by value.
        {std::string("10 type a\0b\n", 12), "line 1: cannot type byte 0x00"},
        {"10 type a\x1B[2J\n", "line 1: cannot type byte 0x1B"},
        {std::string("10 key a\0b\n", 11), "line 1: no key named 'a\\x00b'"},
        {"10 da\x01nce\n", "line 1: unknown event 'da\\x01nce'"},
        {std::string("1\0 close\n", 10), "line 1: '1\\x00' is not a time in milliseconds"},
        {std::string("10 close \x7F\0\n", 13), "line 1: unexpected '\\x7F\\x00'"},
    };
    for (const BadScript& c : cases) {
        std::vector<pc::ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(pc::parse_script(c.text, events, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// A script file is read a line at a time: its last line needs no line end, and a line is
// refused as soon as it is longer than 4096 characters, wherever it stands.
TEST(ScriptTest, FilesAreReadALineAtATime) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
        pc::ScriptRead read;
        size_t events;
        std::string error;
    };
    const std::string longest = "10 type " + std::string(4096 - 8, 'k');
    const Case cases[] = {
        {"last_line_unended", "10 key a\n20 key b", pc::ScriptRead::ok, 4, ""},
        {"longest_line", longest + "\n+1 close\n", pc::ScriptRead::ok, 2 * (4096 - 8) + 1, ""},
        {"one_too_long", "10 close\n" + longest + "k\n", pc::ScriptRead::bad, 0,
         "line 2: longer than 4096 characters"},
        {"too_long_unended", "10 close\n\n" + std::string(200000, ' '), pc::ScriptRead::bad, 0,
         "line 3: longer than 4096 characters"},
        {"bad_line", "10 close\n20 hop\n", pc::ScriptRead::bad, 0, "line 2: unknown event 'hop'"},
        {"empty", "", pc::ScriptRead::ok, 0, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file("s.script", c.text)) << c.name;
        std::vector<pc::ScriptEvent> events;
        std::string error;
        EXPECT_EQ(pc::read_script("s.script", events, error), c.read) << c.name;
        EXPECT_EQ(events.size(), c.events) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    std::vector<pc::ScriptEvent> events;
    std::string error;
    EXPECT_EQ(pc::read_script("missing.script", events, error), pc::ScriptRead::unreadable);
    EXPECT_EQ(error, "No such file or directory");
}

// "#" starts a comment anywhere on a line; the event before it is the event without it.
TEST(ScriptTest, CommentsEndAnyLine) {
    struct Case {
        std::string with, without;
    };
    const Case cases[] = {
        {"500   move 320 240      # pointer over pixel (320, 240)\n", "500 move 320 240\n"},
        {"+100  press left        # press\n", "+100 press left\n"},
        {"10 type hello   # one key per character\n", "10 type hello\n"},
        {"10 type hello\t# a tab before it\n", "10 type hello\n"},
        {"10 type hel#lo\n", "10 type hel\n"},
        {"10 key Enter #\n", "10 key Enter\n"},
        {"10 close# at once\n", "10 close\n"},
        {"10 capture menu.png  # the picture\n", "10 capture menu.png\n"},
        {"    # a comment alone, indented\n10 close\n", "10 close\n"},
        {"10 close\r\n20 close # and a CR after it\r\n", "10 close\n20 close\n"},
    };
    for (const Case& c : cases) {
        std::vector<pc::ScriptEvent> got, want;
        std::string error;
        ASSERT_TRUE(pc::parse_script(c.with, got, error)) << c.with << error;
        ASSERT_TRUE(pc::parse_script(c.without, want, error)) << c.without << error;
        ASSERT_EQ(got.size(), want.size()) << c.with;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].time_ns, want[i].time_ns) << c.with;
            EXPECT_EQ(got[i].kind, want[i].kind) << c.with;
            EXPECT_EQ(got[i].x, want[i].x) << c.with;
            EXPECT_EQ(got[i].y, want[i].y) << c.with;
            EXPECT_EQ(got[i].button, want[i].button) << c.with;
            EXPECT_EQ(got[i].down, want[i].down) << c.with;
            EXPECT_EQ(got[i].key.ascii, want[i].key.ascii) << c.with;
            EXPECT_EQ(got[i].key.scan, want[i].key.scan) << c.with;
            EXPECT_EQ(got[i].file, want[i].file) << c.with;
        }
    }
}

TEST(ScriptTest, EventsAreTimedAndOrdered) {
    std::vector<pc::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(pc::parse_script("100 click left\n+50 move 3 4\n\n+10 type ab\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].time_ns, 100 * MS);  // press
    EXPECT_EQ(events[1].time_ns, 150 * MS);  // move
    EXPECT_EQ(events[1].x, 3);
    EXPECT_EQ(events[2].time_ns, 160 * MS);  // a down
    EXPECT_EQ(events[5].key.ascii, 'b');
    EXPECT_EQ(events[6].time_ns, 200 * MS);  // the click's release
    EXPECT_FALSE(events[6].down);
}

}  // namespace

namespace {

struct Grab {
    std::vector<uint64_t> times;
    std::vector<uint8_t> first_pixels;
};

void grab(void* user, uint64_t t) {
    auto* g = static_cast<Grab*>(user);
    g->times.push_back(t);
    g->first_pixels.push_back(pc::scan_out().pixels[0]);
}

class GrabberTest : public DisplayTest {};

TEST_F(GrabberTest, ObserverSeesEveryRetraceWithItsFrame) {
    present();
    Grab g;
    pc::set_retrace_observer(grab, &g);
    uint64_t t0 = pc::now_ns();
    for (int colour = 1; colour <= 3; ++colour) {
        clear_back(colour);
        present();
    }
    delay_ms(50);  // three more retraces with the last frame
    pc::set_retrace_observer(nullptr, nullptr);
    ASSERT_EQ(g.times.size(), 6u);
    // present() left the clock on a retrace start: t0 is retrace j.
    const uint64_t j = (t0 * 60 + 999999999) / 1000000000ull;
    ASSERT_EQ(j * 1000000000ull / 60, t0);
    for (size_t i = 0; i < g.times.size(); ++i) {
        EXPECT_EQ(g.times[i], (j + 1 + i) * 1000000000ull / 60) << i;
    }
    EXPECT_EQ(g.first_pixels, (std::vector<uint8_t>{1, 2, 3, 3, 3, 3}));
}

class TicksTest : public MachineTest {};

TEST_F(TicksTest, CountFromGfxOpenOnTheVirtualClock) {
    delay_ms(1234);
    ASSERT_EQ(gfx_open(0x101), 0);
    const uint32_t opened = ticks_ms();
    EXPECT_EQ(opened, 0u);
    delay_ms(250);
    EXPECT_EQ(ticks_ms(), 250u);
    // 60 presents at 60 Hz: a second, to the millisecond.
    present();
    const uint32_t t0 = ticks_ms();
    for (int i = 0; i < 60; ++i) present();
    EXPECT_EQ(ticks_ms() - t0, 1000u);
    // A second gfx_open starts again from 0.
    gfx_close();
    delay_ms(40);
    ASSERT_EQ(gfx_open(0x101), 0);
    EXPECT_EQ(ticks_ms(), 0u);
    delay_ms(7);
    EXPECT_EQ(ticks_ms(), 7u);
    gfx_close();
}

TEST_F(TicksTest, AMachineBootedAfresh) {
    delay_ms(5000);
    ticks_reset();
    reboot(config_);  // its clock starts again below the last reset
    delay_ms(30);
    EXPECT_EQ(ticks_ms(), 30u);
}

}  // namespace
