// The programs' data files as a user's folder may hold them: a copy that is not whole is passed
// over for the installed one, with one line naming it; with no whole copy anywhere the program
// names the file and ends with status 1 before its display opens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/support/pen_fixture.h"
#include "gfx/files/data_files.h"
#include "gfx/files/sprite_bank.h"

namespace {

namespace fs = std::filesystem;

const char* const PROGRAMS[] = {"inkshow", "inkcraft", "penframe", "inkexport"};

// A copy of a data file that is there but not whole.
struct Broken {
    const char* name;
    void (*make)(const fs::path& path, const std::string& whole);
};
const Broken BROKEN[] = {
    {"empty", [](const fs::path& p, const std::string&) { write_file(p, ""); }},
    {"cut short",
     [](const fs::path& p, const std::string& whole) {
         write_file(p, whole.substr(0, whole.size() - 1));
     }},
    {"a directory", [](const fs::path& p, const std::string&) { fs::create_directory(p); }},
};

// The arguments that make `program` show a replay of one.pen and end, its last picture in
// last.png.
std::vector<std::string> arguments(const std::string& program) {
    if (program == "penframe") return {"one.pen", "1", "last.png"};
    if (program == "inkexport") return {"--png", "last.png", "one.pen", "one.gif"};
    if (program == "inkcraft") return {};
    return {"one.pen"};
}

int lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Pixels of `colour` inside a rectangle of a frame.
int count(const pc::Frame& f, int x0, int y0, int x1, int y1, uint8_t colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) n += f.pixels[size_t(y) * 640 + x] == colour;
    }
    return n;
}

// The build makes the data files the library's table lists, whole, and no other: the table is
// what is installed and packed into the web build.
TEST(DataFileList, IsWhatTheBuildMakes) {
    std::vector<std::string> made, listed;
    for (const auto& e : fs::directory_iterator(INK_DATA_DIR)) {
        made.push_back(e.path().filename().string());
    }
    for (const DataFile& data : DATA_FILES) {
        listed.push_back(data.name);
        const std::string path = std::string(INK_DATA_DIR) + "/" + data.name;
        if (data.kind == DataFileKind::font) {
            EXPECT_EQ(fs::file_size(path), uintmax_t(data.bytes)) << data.name;
        } else {
            EXPECT_TRUE(sprite_bank_file_whole(path.c_str())) << data.name;
        }
    }
    std::sort(made.begin(), made.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(made, listed);
}

class DataFilesTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(DataFilesTest, ABrokenCopyIsPassedOverForTheInstalledOne) {
    write_recording("one.pen", {{100, 100, PEN_FLAG_DOWN}});
    for (const DataFile& data : DATA_FILES) {
        const char* file = data.name;
        const std::string whole = read_file(std::string(INK_DATA_DIR) + "/" + file);
        ASSERT_FALSE(whole.empty()) << file;
        for (const Broken& b : BROKEN) {
            b.make(file, whole);
            for (const char* program : PROGRAMS) {
                const std::string what = std::string(program) + ", " + file + " " + b.name;
                fs::remove("last.png");
                std::string err;
                const bool shown =
                    std::string(program) == "inkshow" || std::string(program) == "inkcraft";
                std::vector<std::string> env;
                if (shown) env.push_back("INK_LAST_FRAME=last.png");
                const std::string script = std::string(program) == "inkcraft" ? "500 close\n" : "";
                EXPECT_EQ(run_program(program, arguments(program), script, env, &err), 0) << what;
                EXPECT_EQ(lines(err), 1) << what << ": " << err;
                EXPECT_NE(err.find(std::string(program) + ": passing over " + file),
                          std::string::npos)
                    << what << ": " << err;
                pc::Frame f;
                ASSERT_TRUE(pc::read_png("last.png", f)) << what;
                if (std::string(program) == "inkcraft") {
                    // White Korean words on the first button.
                    EXPECT_GT(count(f, 201, 151, 399, 179, 15), 20) << what;
                } else {
                    EXPECT_NE(f.pixels[101 * 640 + 101], 0) << what;       // the pen
                    EXPECT_GT(count(f, 1, 461, 638, 478, 8), 20) << what;  // the status text
                }
            }
            fs::remove_all(file);
        }
    }
}

TEST_F(DataFilesTest, WithoutAWholeCopyTheProgramSaysWhichAndEnds) {
    // The programs run from a folder of their own, whose data folder lacks one file whole.
    write_recording("one.pen", {{100, 100, PEN_FLAG_DOWN}});
    fs::create_directories("bin");
    fs::create_directories("share/inkcraft");
    for (const char* program : PROGRAMS) {
        fs::copy_file(std::string(INK_BIN_DIR) + "/" + program, fs::path("bin") / program);
    }
    for (const DataFile& lacking : DATA_FILES) {
        const char* missing = lacking.name;
        for (const DataFile& data : DATA_FILES) {
            const char* file = data.name;
            fs::remove_all(fs::path("share/inkcraft") / file);
            if (file != missing) {
                fs::copy_file(std::string(INK_DATA_DIR) + "/" + file,
                              fs::path("share/inkcraft") / file);
            }
        }
        for (const bool broken_here : {false, true}) {
            if (broken_here) write_file(missing, "");
            for (const char* program : PROGRAMS) {
                const std::string what = std::string(program) + " without " + missing +
                                         (broken_here ? ", an empty copy here" : "");
                fs::remove("last.png");
                std::string command =
                    "env -u INK_SCRIPT INK_HOST=headless bin/" + std::string(program);
                for (const std::string& a : arguments(program)) command += " " + a;
                command += " </dev/null >out.txt 2>err.txt";
                const int raw = std::system(command.c_str());
                ASSERT_TRUE(WIFEXITED(raw)) << what;
                EXPECT_EQ(WEXITSTATUS(raw), 1) << what;
                const std::string err = read_file("err.txt");
                EXPECT_EQ(lines(err), broken_here ? 2 : 1) << what << ": " << err;
                EXPECT_NE(err.find(std::string(program) + ": no whole copy of " + missing),
                          std::string::npos)
                    << what << ": " << err;
                EXPECT_FALSE(fs::exists("last.png")) << what;  // no display was opened
            }
            fs::remove(missing);
        }
    }
}

}  // namespace

// The folders a program and its user name come right after the working directory, the
// program's first; the line of a search that finds nothing names every place it looked.
TEST_F(DataFilesTest, FoldersNamedByTheProgramAndTheUserComeFirst) {
    const std::string font = read_file(std::string(INK_DATA_DIR) + "/english.fnt");
    ASSERT_FALSE(font.empty());
    fs::create_directories("mine");
    fs::create_directories("users");
    write_file("mine/english.fnt", font);
    write_file("users/english.fnt", font);
    const std::string mine = fs::absolute("mine").string();
    const std::string users = fs::absolute("users").string();
    const std::string empty = fs::absolute("mine/none").string();
    struct Case {
        const char* what;
        const char* program_dir;  // null: none named
        const char* environment;  // null: INK_DATA_DIR unset
        std::string found;
    };
    const std::string built = std::string(INK_DATA_DIR) + "/english.fnt";
    const Case cases[] = {
        {"the program's folder", mine.c_str(), nullptr, mine + "/english.fnt"},
        {"INK_DATA_DIR", nullptr, users.c_str(), users + "/english.fnt"},
        {"the program's folder before INK_DATA_DIR", mine.c_str(), users.c_str(),
         mine + "/english.fnt"},
        {"a folder without it is passed", empty.c_str(), users.c_str(), users + "/english.fnt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_data_dir(c.program_dir);
        if (c.environment) setenv("INK_DATA_DIR", c.environment, 1);
        EXPECT_EQ(data_file_path("english.fnt"), c.found);
        unsetenv("INK_DATA_DIR");
    }
    // Forgotten again, the data comes from the build's folder beside the tests.
    set_data_dir(nullptr);
    EXPECT_EQ(fs::canonical(data_file_path("english.fnt")), fs::canonical(built));
    // Every place of the search, from the working directory on, in order.
    set_data_dir(mine.c_str());
    setenv("INK_DATA_DIR", users.c_str(), 1);
    const std::string places = data_search_places();
    unsetenv("INK_DATA_DIR");
    set_data_dir(nullptr);
    EXPECT_EQ(places.rfind("in the working directory, in " + mine + ", in " + users + ", in ", 0),
              0u)
        << places;
}
