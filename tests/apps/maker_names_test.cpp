// The names typed at the maker's prompts, as a user types them: what is saved where.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "apps/support/pen_fixture.h"

namespace {

// Make, a name, the countdown, at once "q"; then, at the prompt that follows a failed save,
// other.pen; then the menu's last button. Where the first save works, the second name is typed
// at the menu, which ignores it.
std::string record_as(const std::string& name) {
    return "300 move 300 165\n+100 click left\n+300 type " + name +
           "\n+50 key Enter\n+6500 key q\n+500 type other.pen\n+100 key Enter\n"
           "+2000 move 300 245\n+100 click left\n";
}

std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names.insert(e.path().filename().string());
    }
    for (const char* own : {"script.txt", "stdout.txt", "stderr.txt"}) names.erase(own);
    return names;
}

uint32_t samples_in(const std::string& name) {
    return load_pen_file(name.c_str()) == 0 ? pen_header_count() : 0;
}

class MakerNamesTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

// One rule for every name a recording is saved under, the web page's too: 1 to 12 letters,
// digits, ".", "_" or "-", not starting with a dot. A name it refuses is asked again.
TEST_F(MakerNamesTest, NamesTheRuleRefusesAreAskedAgain) {
    std::filesystem::create_directory("sub");
    for (const std::string typed : {"sub/x.pen", "*.pen", "a?b.pen", ".hid.pen", "a:b.pen"}) {
        std::string err;
        EXPECT_EQ(run_program("inkcraft", {}, record_as(typed), {}, &err), 0) << typed << err;
        EXPECT_EQ(files_here(), (std::set<std::string>{"other.pen", "sub"})) << typed;
        EXPECT_TRUE(std::filesystem::is_empty("sub")) << typed;
        EXPECT_GE(samples_in("other.pen"), 1u) << typed;
        EXPECT_STREQ(reinterpret_cast<char*>(pen_header.name), "other.pen") << typed;
        std::filesystem::remove("other.pen");
    }
}

// A recording is saved only under a name the view's list shows: a name without an ending is given
// ".pen", and one the list could not show (the prompt ends myanimation.pen at 12 characters) is
// refused and asked again, as a name the naming rule refuses.
TEST_F(MakerNamesTest, NamesAreSavedAsTheListShowsThem) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"hello", "hello.pen"},
        {"myanimation.pen", "other.pen"},
        {"verylongname", "other.pen"},
        {"notes.txt", "other.pen"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run_program("inkcraft", {}, record_as(c.typed), {}, &err), 0) << c.typed << err;
        EXPECT_EQ(files_here(), std::set<std::string>{c.saved}) << c.typed;
        EXPECT_GE(samples_in(c.saved), 1u) << c.typed;
        EXPECT_STREQ(reinterpret_cast<char*>(pen_header.name), c.saved) << c.typed;
        std::filesystem::remove(c.saved);
    }
}

// An empty name at the first prompt returns to the menu: no countdown, no recording to rescue.
TEST_F(MakerNamesTest, AnEmptyNameReturnsToTheMenu) {
    std::string err;
    EXPECT_EQ(run_program("inkcraft", {},
                          "300 move 300 165\n+100 click left\n+300 key Enter\n"
                          "+500 move 300 245\n+100 click left\n",
                          {}, &err),
              0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(files_here(), std::set<std::string>{});
}

// An empty name at the view prompt returns to the menu too, with nothing said.
TEST_F(MakerNamesTest, AnEmptyNameToViewReturnsToTheMenu) {
    std::string err;
    EXPECT_EQ(run_program("inkcraft", {},
                          "300 move 300 205\n+100 click left\n+300 key Enter\n"
                          "+300 capture after.png\n+500 move 300 245\n+100 click left\n",
                          {}, &err),
              0);
    EXPECT_EQ(err, "");
    pc::Frame after;
    ASSERT_TRUE(pc::read_png("after.png", after));
    EXPECT_EQ(after.pixels[165 * 640 + 205], 8);  // the menu's first button
    EXPECT_EQ(after.pixels[205 * 640 + 160], 0);  // no message panel
}

// Saving takes names as viewing does, whatever their case: a name that matches one file
// replaces it; one that matches several, none of them itself, is refused and asked again.
TEST_F(MakerNamesTest, SavingIsCaseBlind) {
    struct Case {
        std::set<std::string> before;
        const char* typed;
        std::set<std::string> after;
        const char* replaced;  // the earlier file now holding the new recording, or null
    };
    const Case cases[] = {
        {{"HELLO.PEN"}, "hello.pen", {"HELLO.PEN"}, "HELLO.PEN"},
        {{"Hello.Pen"}, "HELLO.PEN", {"Hello.Pen"}, "Hello.Pen"},
        {{"hello.pen"}, "hello.pen", {"hello.pen"}, "hello.pen"},
        {{"twin.pen", "TWIN.PEN"}, "twin.pen", {"twin.pen", "TWIN.PEN"}, "twin.pen"},
        {{"twin.pen", "TWIN.PEN"}, "Twin.pen", {"twin.pen", "TWIN.PEN", "other.pen"}, nullptr},
    };
    for (const Case& c : cases) {
        for (const std::string& name : c.before) write_recording(name, {{5, 5, PEN_FLAG_DOWN}});
        std::string err;
        EXPECT_EQ(run_program("inkcraft", {}, record_as(c.typed), {}, &err), 0) << c.typed << err;
        EXPECT_EQ(files_here(), c.after) << c.typed;
        for (const std::string& name : c.before) {
            const bool replaced = c.replaced && name == c.replaced;
            EXPECT_EQ(samples_in(name) > 1, replaced) << c.typed << ": " << name;
        }
        for (const std::string& name : files_here()) std::filesystem::remove(name);
    }
}

// A recovery name that a file holds in any case is taken: the next one is used.
TEST_F(MakerNamesTest, RecoveryNamesAreTakenWhateverTheirCase) {
    write_recording("recover.pen", {{5, 5, PEN_FLAG_DOWN}});
    const std::string earlier = read_file("recover.pen");
    std::string err;
    EXPECT_EQ(run_program("inkcraft", {},
                          "300 move 300 165\n+100 click left\n+300 type a?b.pen\n+50 key Enter\n"
                          "+6500 key q\n+1000 close\n",
                          {}, &err),
              0);
    EXPECT_NE(err.find("RECOVER1.PEN"), std::string::npos) << err;
    EXPECT_EQ(files_here(), (std::set<std::string>{"recover.pen", "RECOVER1.PEN"}));
    EXPECT_EQ(read_file("recover.pen"), earlier);
    EXPECT_GE(samples_in("RECOVER1.PEN"), 1u);
}

// The view opens regular files only: anything else is said to be unopenable, at once. A pipe
// nobody writes into once held the maker for ever, where no idle limit reaches.
TEST_F(MakerNamesTest, ViewOpensOnlyRegularFiles) {
    ASSERT_EQ(::mkfifo("FIFO2.PEN", 0644), 0);
    std::filesystem::create_directory("DIR.PEN");
    for (const char* typed : {"FIFO2.PEN", "fifo2.pen", "DIR.PEN"}) {
        // The view button, the name; the message shows for 1.5 s; then the last button.
        write_file("script.txt", std::string("300 move 300 205\n+100 click left\n+300 type ") +
                                     typed +
                                     "\n+50 key Enter\n+700 capture said.png\n"
                                     "+2000 move 300 245\n+100 click left\n");
        std::remove("said.png");
        // A maker that waits on the pipe is stopped after a while, and the test says so.
        const std::string command =
            "timeout -s KILL 30 env INK_HOST=headless "
            "INK_SCRIPT=script.txt " +
            std::string(INK_BIN_DIR) + "/inkcraft 2>stderr.txt";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << typed;
        EXPECT_EQ(WEXITSTATUS(raw), 0) << typed << ": " << read_file("stderr.txt");
        EXPECT_EQ(read_file("stderr.txt"), "") << typed;
        pc::Frame said;
        ASSERT_TRUE(pc::read_png("said.png", said)) << typed;
        // The message panel's dark grey fill, where the replay's black would be.
        EXPECT_EQ(said.pixels[205 * 640 + 160], 8) << typed;
    }
}

}  // namespace
