// Names typed at the view prompt find their file whatever its case, as on DOS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

}  // namespace
