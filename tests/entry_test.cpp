// The text entry field and the file-name prompt, driven by the headless host's input script.
#include "gfx/text/entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/input/console.h"
#include "gfx/text/fonts.h"
#include "gfx/text/hangul.h"
#include "gfx/text/johab.h"
#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/pc.h"
#include "platform/power.h"
#include "support/back_buffer.h"
#include "support/display_fixture.h"
#include "support/golden.h"
#include "support/text_fixture.h"

namespace {

constexpr int X = 100, Y = 60, INK = 15, PAPER = 8, UNTOUCHED = 3;
// Every script ends with this: an entry that does not end by itself ends here and the test says so.
constexpr const char* SAFETY_CLOSE = "+10000 close\n";

// A display without retrace pacing, so that only the field's own delays pass time.
class EntryTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        pc::Config c = config_;
        c.retrace_hz = 0;
        reboot(c);
        ASSERT_EQ(gfx_open(0x101), 0);
        clear_back(UNTOUCHED);
    }
    void TearDown() override {
        gfx_close();
        MachineTest::TearDown();
    }
    void script(const std::string& lines) {
        std::string error;
        ASSERT_TRUE(pc::add_script(lines + SAFETY_CLOSE, error)) << error;
    }
    void expect_ended_by_itself() {
        EXPECT_FALSE(pc::close_requested()) << "the entry did not end";
    }
};

constexpr int NOT_INK = -1;

// The Latin glyph of c, as the back buffer shows it in cell `cell` of the field: ink in INK,
// the rest in `rest` (or anything but INK for NOT_INK).
void expect_cell(int cell, uint8_t c, int rest, const char* what) {
    for (int r = 0; r < 16; ++r) {
        for (int col = 0; col < 8; ++col) {
            const bool ink = latin_font[16 * c + r] & (0x80 >> col);
            const int shown = at(screen.back, X + 8 * cell + col, Y + r);
            if (ink || rest != NOT_INK) {
                ASSERT_EQ(shown, ink ? INK : rest)
                    << what << ": cell " << cell << " (" << col << ", " << r << ")";
            } else {
                ASSERT_NE(shown, INK)
                    << what << ": cell " << cell << " (" << col << ", " << r << ")";
            }
        }
    }
}

// No pixel of the cell is in the text colour.
void expect_no_ink(int cell, const char* what) {
    for (int r = 0; r < 16; ++r)
        for (int col = 0; col < 8; ++col)
            ASSERT_NE(at(screen.back, X + 8 * cell + col, Y + r), INK) << what << ": cell " << cell;
}

TEST_F(EntryTest, BackspaceTakesTheLastCharacterBack) {
    script("+200 key A\n+200 key B\n+200 key Backspace\n+200 key C\n+200 key Enter\n");
    text_entry(X, Y, INK, PAPER, 20);
    expect_ended_by_itself();
    EXPECT_STREQ(entry_buffer, "AC");
    // B's cell and the first column of the next were refilled, then C drawn over them.
    expect_cell(1, 'C', PAPER, "C over the refilled cell");
    for (int r = 0; r < 16; ++r) EXPECT_EQ(at(screen.back, X + 16, Y + r), PAPER) << r;
    // The cursor is hidden whenever a key is handled, and after the last one.
    expect_no_ink(2, "cursor cell");
    expect_cell(0, 'A', NOT_INK, "A");
}

TEST_F(EntryTest, TwelveCharactersEndTheFileNameWithoutEnter) {
    std::strcpy(file_name, "OLD.PEN");
    script("+300 type ABCDEFGH.PENX\n");
    ask_file_name(johab("재생될 펜 파일 이름을 써주세요.").data());
    expect_ended_by_itself();
    EXPECT_STREQ(file_name, "ABCDEFGH.PEN");
    EXPECT_STREQ(entry_buffer, "ABCDEFGH.PEN");
    // The thirteenth key was not taken.
    ASSERT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), 'X');
}

TEST_F(EntryTest, EnterFirstGivesAnEmptyName) {
    std::strcpy(file_name, "OLD.PEN");
    std::memset(entry_buffer, 'z', sizeof entry_buffer);
    script("+150 key Enter\n");
    ask_file_name("prompt");
    expect_ended_by_itself();
    EXPECT_STREQ(file_name, "");
    EXPECT_TRUE(std::all_of(entry_buffer, entry_buffer + ENTRY_BUFFER_BYTES,
                            [](char c) { return c == 0; }));
}

TEST_F(EntryTest, BackspaceFirstChangesNothing) {
    script("+150 key Backspace\n+150 key Enter\n");
    text_entry(X, Y, INK, PAPER, 5);
    expect_ended_by_itself();
    EXPECT_STREQ(entry_buffer, "");
    // Nothing was erased: only the hidden cursor's underscore is in the background colour.
    for (int r = 0; r < 16; ++r) {
        for (int col = 0; col < 9; ++col) {
            const bool underscore = col < 8 && (latin_font[16 * '_' + r] & (0x80 >> col));
            EXPECT_EQ(at(screen.back, X + col, Y + r), underscore ? PAPER : UNTOUCHED)
                << col << ", " << r;
        }
    }
}

// Keys that are not characters of a name leave no byte in it and no mark in the field: between
// A and B each leaves "AB", drawn side by side.
TEST_F(EntryTest, KeysThatAreNotCharactersAreIgnored) {
    for (const char* key : {"Left", "Right", "Up", "Down", "Home", "End", "PgUp", "PgDn", "Ins",
                            "Del", "F1", "F12", "Esc", "Tab"}) {
        clear_back(UNTOUCHED);
        script(std::string("+150 key A\n+150 key ") + key + "\n+150 key B\n+150 key Enter\n");
        text_entry(X, Y, INK, PAPER, 5);
        expect_ended_by_itself();
        EXPECT_STREQ(entry_buffer, "AB") << key;
        expect_cell(0, 'A', NOT_INK, key);
        expect_cell(1, 'B', NOT_INK, key);
        expect_no_ink(2, key);
    }
}

TEST_F(EntryTest, SpaceIsIgnored) {
    script("+150 key A\n+150 key Space\n+150 key B\n+150 key Space\n+150 key Enter\n");
    text_entry(X, Y, INK, PAPER, 5);
    expect_ended_by_itself();
    EXPECT_STREQ(entry_buffer, "AB");
    expect_cell(0, 'A', NOT_INK, "A");
    expect_cell(1, 'B', NOT_INK, "B right after A");
    expect_no_ink(2, "nothing after B");
}

TEST_F(EntryTest, BytesBeyondAsciiAreIgnored) {
    // A key whose byte is 128 or more: typed through the BIOS buffer as a character of its own.
    pc::key_event(pc::Key{0x10, 0xE9, false}, true);
    pc::key_event(pc::Key{0x10, 0xE9, false}, false);
    script("+150 key A\n+150 key Enter\n");
    text_entry(X, Y, INK, PAPER, 5);
    expect_ended_by_itself();
    EXPECT_STREQ(entry_buffer, "A");
    expect_cell(0, 'A', NOT_INK, "A in the first cell");
}

// Typed at once, more keys than the BIOS buffer holds (15) all reach the field, and the Enter
// after them ends it.
TEST_F(EntryTest, FastTypingLosesNoKey) {
    script("+150 type abcdefghijklmnopqrstuvwxyz\n+0 key Enter\n");
    text_entry(X, Y, INK, PAPER, 40);
    expect_ended_by_itself();
    EXPECT_STREQ(entry_buffer, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(EntryTest, MaxIsHeldToTheBuffer) {
    // 120 keys, ten at a time so that the BIOS key buffer (15 keys) keeps them all.
    std::string lines;
    for (int i = 0; i < 12; ++i) lines += "+100 type kkkkkkkkkk\n";
    script(lines);
    text_entry(0, 0, INK, PAPER, 500);
    expect_ended_by_itself();
    EXPECT_EQ(std::strlen(entry_buffer), 99u);
    EXPECT_EQ(entry_buffer[99], 0);
}

TEST_F(EntryTest, CursorBlinksWithTwoPresentsACycle) {
    ScratchDir dir;
    // With no pacing the cycles run from time 0 of the script: shown from 50 ms, hidden from 100.
    script("+75 capture shown.png\n+50 capture hidden.png\n+875 key Enter\n");
    const uint64_t start = pc::now_ns();
    const size_t switches_before = pc::counters().window_positions.size();
    text_entry(X, Y, INK, PAPER, 5);
    expect_ended_by_itself();
    const uint64_t elapsed_ms = (pc::now_ns() - start) / 1000000;
    const auto& positions = pc::counters().window_positions;
    // Every present starts with bank 0.
    const auto presents = std::count(positions.begin() + switches_before, positions.end(), 0u);
    EXPECT_EQ(elapsed_ms % 100, 0u) << "whole cycles of 50 + 50 ms";
    EXPECT_GE(elapsed_ms, 1000u);
    EXPECT_EQ(presents, static_cast<long>(2 * (elapsed_ms / 100)));

    auto cursor_ink = [](const std::string& file) {
        pc::Frame f;
        if (!pc::read_png(file, f)) return -1;
        int n = 0;
        for (int r = 0; r < 16; ++r)
            for (int col = 0; col < 8; ++col) n += f.pixels[(Y + r) * f.width + X + col] == INK;
        return n;
    };
    int underscore = 0;
    for (int r = 0; r < 16; ++r)
        for (int col = 0; col < 8; ++col) underscore += (latin_font[16 * '_' + r] >> (7 - col)) & 1;
    EXPECT_GT(underscore, 0);
    EXPECT_EQ(cursor_ink(dir.path() + "/shown.png"), underscore);
    EXPECT_EQ(cursor_ink(dir.path() + "/hidden.png"), 0);
}

TEST_F(EntryTest, EndsWhenTheMachineAsksToEnd) {
    std::string error;
    ASSERT_TRUE(pc::add_script("+300 close\n", error)) << error;
    text_entry(X, Y, INK, PAPER, 5);
    EXPECT_TRUE(pc::close_requested());
    EXPECT_STREQ(entry_buffer, "");
}

TEST_F(EntryTest, FileNamePromptPicture) {
    clear_back(0);
    script("+150 type DRAW1.PEN\n+100 key Enter\n");
    ask_file_name(johab("에니메이션 파일의 이름을 써주세요.").data());
    expect_ended_by_itself();
    present();
    EXPECT_TRUE(screen_matches_golden("file_name_prompt"));
}

}  // namespace
