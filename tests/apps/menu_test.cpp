// The maker's menu: which clicks and keys choose which button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apps/inkcraft/menu.h"
#include "apps/inkcraft/recording_list.h"
#include "apps/pen/typed_name.h"
#include "apps/support/pen_fixture.h"
#include "gfx/input/console.h"
#include "gfx/input/mouse.h"
#include "gfx/text/entry.h"
#include "gfx/time/clock.h"
#include "platform/inspect.h"
#include "support/golden.h"

namespace {

class MenuTest : public PenTest {
protected:
    void SetUp() override {
        PenTest::SetUp();
        mouse_init(1280, 960);
        mouse_set_pos(640, 480);
    }
};

struct Click {
    int x, y;
    int choice;  // the menu's answer; -1: nothing, a click on the second button follows
};

TEST_F(MenuTest, ButtonEdgesBelongToTheButtons) {
    const Click cases[] = {
        {200, 150, MENU_RECORD}, {400, 180, MENU_RECORD}, {300, 165, MENU_RECORD},
        {200, 190, MENU_PLAY},   {400, 220, MENU_PLAY},   {200, 260, MENU_QUIT},
        {400, 230, MENU_QUIT},   {200, 185, -1},          {199, 150, -1},
        {401, 180, -1},          {300, 149, -1},          {300, 261, -1}};
    for (const Click& c : cases) {
        std::string s =
            "10 move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n+10 click left\n";
        if (c.choice == -1) s += "+200 move 300 205\n+10 click left\n";
        s += "+300 type a.pen\n+50 key Enter\n";
        script(s);
        int want = c.choice == -1 ? MENU_PLAY : c.choice;
        EXPECT_EQ(main_menu(), want) << c.x << "," << c.y;
        if (want != MENU_QUIT) {
            EXPECT_STREQ(file_name, "a.pen");
        }
        delay_ms(1000);  // let the rest of this case's script pass
        while (key_waiting()) read_key();
    }
}

TEST_F(MenuTest, OnlyTheLeftButtonAloneClicks) {
    script(
        "10 move 300 165\n+10 click right\n+200 click middle\n+200 press left\n+0 press right\n"
        "+200 release right\n+0 release left\n+200 move 300 245\n+10 click left\n");
    EXPECT_EQ(main_menu(), MENU_QUIT);
    EXPECT_GE(pc::now_ns(), 830000000ull);  // not before the click on the third button
}

struct Typed {
    const char* keys;  // typed at the menu, before a name is typed
    int choice;
};

TEST_F(MenuTest, DigitKeysChooseTheButtons) {
    // Other keys are passed over, and not typed into the prompt that follows.
    const Typed cases[] = {{"type 1", MENU_RECORD},
                           {"type 2", MENU_PLAY},
                           {"type 3", MENU_QUIT},
                           {"type x0\n+10 key Esc\n+10 key Tab\n+10 key Up\n+10 type 2", MENU_PLAY},
                           {"type 4\n+10 key Enter\n+10 type 1", MENU_RECORD}};
    for (const Typed& c : cases) {
        script(std::string("10 ") + c.keys + "\n+300 type a.pen\n+50 key Enter\n");
        EXPECT_EQ(main_menu(), c.choice) << c.keys;
        if (c.choice != MENU_QUIT) {
            EXPECT_STREQ(file_name, "a.pen") << c.keys;
        }
        delay_ms(1000);
        while (key_waiting()) read_key();
    }
}

TEST_F(MenuTest, KeysThatChooseNothingLeaveTheMenuAsItWas) {
    script("10 capture before.png\n+10 type 5\n+10 key Esc\n+100 capture after.png\n+10 type 3\n");
    EXPECT_EQ(main_menu(), MENU_QUIT);
    const pc::Frame before = capture("before.png"), after = capture("after.png");
    EXPECT_EQ(before.pixels, after.pixels);
    EXPECT_EQ(after.pixels[185 * 640 + 160], 0);  // black where the name prompt would be grey
    EXPECT_EQ(after.pixels[165 * 640 + 205], 8);  // inside the first button
}

TEST_F(MenuTest, ClickBeforeTheMouseMovesEnds) {
    script("10 click left\n");
    EXPECT_EQ(main_menu(), MENU_QUIT);
}

// The "view" prompt lists the recordings of the working directory under it; typing works as at
// any prompt. Other files are not listed; more recordings than fit end in "...".
struct ListCase {
    const char* golden;
    std::vector<std::string> files;
};

std::vector<std::string> many_recordings() {
    std::vector<std::string> names = {"notes.txt", "pen.ani"};
    for (int i = 1; i <= 40; ++i) names.push_back("rec" + std::to_string(i) + ".pen");
    return names;
}

TEST_F(MenuTest, ViewPromptListsTheRecordings) {
    const ListCase cases[] = {
        {"view_prompt_recordings",
         {"hello.pen", "DRAW1.PEN", "longname.pen", "notes.txt", "toolongname.pen", "cat.pen.bak"}},
        {"view_prompt_many_recordings", many_recordings()},
        {"view_prompt_no_recordings", {"notes.txt"}},
        // Shown in capitals and in the order of what is shown: APPLE, BANANA, CHERRY.
        {"view_prompt_mixed_case", {"banana.pen", "Cherry.pen", "APPLE.PEN"}},
    };
    for (const ListCase& c : cases) {
        ScratchDir dir;
        for (const std::string& name : c.files) ASSERT_TRUE(write_file(name, "x"));
        script(
            "10 move 300 205\n+10 click left\n+300 type hel\n+300 capture shot.png\n"
            "+10 type lo.pen\n+50 key Enter\n");
        EXPECT_EQ(main_menu(), MENU_PLAY);
        EXPECT_STREQ(file_name, "hello.pen");
        EXPECT_TRUE(frame_matches_golden(capture("shot.png"), c.golden));
        delay_ms(1000);
        while (key_waiting()) read_key();
    }
}

// Every name a recording is saved under is one the list shows, in its capitals.
TEST_F(MenuTest, EveryNameSavedUnderIsListed) {
    for (const char* typed : {"hello", "HELLO.PEN", "a.Pen", "abcdefgh", "x-1_2", "hello.pen"}) {
        ScratchDir dir;
        const std::string saved = listed_name(typed);
        ASSERT_FALSE(saved.empty()) << typed;
        ASSERT_TRUE(write_file(saved, "x"));
        std::string shown = saved;
        std::transform(shown.begin(), shown.end(), shown.begin(), ::toupper);
        EXPECT_EQ(listed_recordings(), std::vector<std::string>{shown}) << typed;
    }
}

// The list is in the order of the names it shows, DOS's capitals, whatever their case on disk.
TEST_F(MenuTest, RecordingsAreListedInTheOrderShown) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {{"b.pen", "A.PEN", "c.pen", "D.pen"}, {"A.PEN", "B.PEN", "C.PEN", "D.PEN"}},
        {{"zed.pen", "Zed2.pen", "_x.pen", "Apple.pen", "apple2.pen"},
         {"APPLE.PEN", "APPLE2.PEN", "ZED.PEN", "ZED2.PEN", "_X.PEN"}},
        {{"notes.txt"}, {}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        for (const std::string& name : c.files) ASSERT_TRUE(write_file(name, "x"));
        EXPECT_EQ(listed_recordings(), c.listed);
    }
    // More names than one search record holds at first: all of them, in order.
    ScratchDir dir;
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i) {
        const std::string name = "r" + std::to_string(1000 - i) + ".pen";
        ASSERT_TRUE(write_file(i % 2 ? name : "R" + name.substr(1), "x"));
        many.push_back("R" + std::to_string(1000 - i) + ".PEN");
    }
    std::sort(many.begin(), many.end());
    EXPECT_EQ(listed_recordings(), many);
}

TEST_F(MenuTest, CloseRequestQuits) {
    script("10 move 300 165\n+10 click left\n+200 type abc\n+100 close\n");
    EXPECT_EQ(main_menu(), MENU_QUIT);
}

}  // namespace
