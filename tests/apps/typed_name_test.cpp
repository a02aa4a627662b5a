// Names typed at the view prompt find their file whatever its case, as on DOS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/pen/typed_name.h"

namespace {

// Checks how a typed name is matched to the files of the working directory: one match that differs
// only in case gives the name on disk, anything else comes back as typed. Each test runs inside a
// fresh temporary folder, because the lookup takes bare names.
class TypedNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("typed_name_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leaves the folder before it is deleted, so that the process is not left in a directory
        // that no longer exists.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    static void touch(const char* name) { std::fclose(std::fopen(name, "wb")); }
    std::filesystem::path dir_, old_;
};

TEST_F(TypedNameTest, FindsTheFileWhateverItsCase) {
    touch("drag.pen");
    touch("Hello.Pen");
    EXPECT_EQ(existing_name("drag.pen"), "drag.pen");
    EXPECT_EQ(existing_name("DRAG.PEN"), "drag.pen");
    EXPECT_EQ(existing_name("HELLO.PEN"), "Hello.Pen");
    EXPECT_EQ(existing_name("none.pen"), "none.pen");  // nothing to find: as typed
    EXPECT_EQ(existing_name(""), "");
}

TEST_F(TypedNameTest, TwoCandidatesOrAPathAreTakenAsTyped) {
    // These are two files only where the file system tells case apart.
    touch("twin.pen");
    touch("TWIN.pen");
    std::filesystem::create_directory("sub");
    touch("sub/deep.pen");
    EXPECT_EQ(existing_name("Twin.PEN"), "Twin.PEN");
    EXPECT_EQ(existing_name("twin.pen"), "twin.pen");  // an exact name is always itself
    EXPECT_EQ(existing_name("SUB/DEEP.PEN"), "SUB/DEEP.PEN");
}

// A recording is saved only under a name the view's list of *.PEN shows; a name without an
// ending is given ".pen".
TEST_F(TypedNameTest, RecordingsAreSavedOnlyUnderListedNames) {
    const struct {
        const char* typed;
        const char* saved;  // "" for a name refused
    } cases[] = {
        {"hello.pen", "hello.pen"},
        {"HELLO.PEN", "HELLO.PEN"},
        {"a.Pen", "a.Pen"},
        {"hello", "hello.pen"},
        {"abcdefgh", "abcdefgh.pen"},
        {"x-1_2", "x-1_2.pen"},
        {"abcdefgh.pen", "abcdefgh.pen"},
        {"myanimation.", ""},  // myanimation.pen as the prompt ends it, at 12 characters
        {"verylongname", ""},
        {"abcdefghi", ""},
        {"abcdefghi.pen", ""},
        {"notes.txt", ""},
        {"hello.pe", ""},
        {"a.b.pen", ""},
        {"hello.", ""},
        {".pen", ""},
        {"", ""},
        {"a?b", ""},
        {"sub/x.pen", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(listed_name(c.typed), c.saved) << c.typed;
}

// A folder given by its names (the web maker's recordings) takes a save as the working
// directory does.
TEST_F(TypedNameTest, SavingAmongNamesFollowsTheFolderRule) {
    const std::vector<std::string> kept = {"Case.pen", "two.pen", "TWO.pen", "same.pen"};
    const struct {
        const char* typed;
        const char* saved;  // "" for a save refused
    } cases[] = {
        {"case.pen", "Case.pen"},  // over the one of another case
        {"CASE.PEN", "Case.pen"},
        {"Case.pen", "Case.pen"},
        {"same.pen", "same.pen"},
        {"new.pen", "new.pen"},
        {"two.pen", "two.pen"},  // itself among two of other cases
        {"Two.pen", ""},         // none meant more than the other
        {"", ""},
        {"sub/case.pen", "sub/case.pen"},  // a path is taken as written
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saving_name_among(c.typed, kept), c.saved) << c.typed;
    }
    // The same names as files: the working directory answers alike.
    for (const std::string& name : kept) touch(name.c_str());
    for (const auto& c : cases) EXPECT_EQ(saving_name(c.typed), c.saved) << c.typed;
}

// A name without an ending at the view prompt finds what it was saved as.
TEST_F(TypedNameTest, ViewingANameWithoutAnEndingFindsItsRecording) {
    touch("HELLO.PEN");
    touch("notes");
    EXPECT_EQ(viewing_name("hello"), "HELLO.PEN");
    EXPECT_EQ(viewing_name("notes"), "notes");  // a file of that very name comes first
    EXPECT_EQ(viewing_name("other"), "other");  // nothing to find: as typed
    EXPECT_EQ(viewing_name("x.txt"), "x.txt");  // an ending is kept
    EXPECT_EQ(viewing_name("hello.pen"), "HELLO.PEN");
}

}  // namespace
