// What the hosts say when a program cannot run as asked: one line each, naming the cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/support/pen_fixture.h"

namespace {

// The lines of `err` that the program itself wrote.
std::vector<std::string> own_lines(const std::string& err, const std::string& program) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(program + ": ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

class HostMessagesTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(HostMessagesTest, OneLineNamesTheCause) {
    std::filesystem::create_directory("scripts.d");
    struct Case {
        std::vector<std::string> env;
        int status;
        const char* says;
        const char* not_says;  // or null
    };
    const Case cases[] = {
        // No window: one line, with the way round it, and none of the libraries' own, whatever
        // the runtime folder a Wayland connection would be looked for in.
        {{"INK_HOST=", "DISPLAY=", "WAYLAND_DISPLAY="}, 1, "set INK_HOST=headless", nullptr},
        {{"INK_HOST=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="},
         1,
         "set INK_HOST=headless",
         nullptr},
        {{"INK_HOST=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=relative"},
         1,
         "set INK_HOST=headless",
         nullptr},
        {{"INK_HOST=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=/nonexistent"},
         1,
         "set INK_HOST=headless",
         nullptr},
        // A folder or a missing file for a script is refused, with the reason.
        {{"INK_SCRIPT=scripts.d"},
         2,
         "cannot read the input script scripts.d: Is a directory",
         nullptr},
        {{"INK_SCRIPT=none.txt"},
         2,
         "cannot read the input script none.txt: No such file or directory",
         nullptr},
        // A name that holds a newline is quoted, so that the message stays one line.
        {{"INK_SCRIPT=no\nne.txt"},
         2,
         "cannot read the input script 'no\\nne.txt': No such file or directory",
         nullptr},
        // Without a script there is no script to have ended.
        {{"INK_IDLE_TIMEOUT_MS=100"},
         0,
         "no input for 100 ms (no input script was given)",
         "script ended"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run_program("inkcraft", {}, "", c.env, &err), c.status) << c.env[0] << err;
        const std::vector<std::string> lines = own_lines(err, "inkcraft");
        EXPECT_EQ(lines.size(), 1u) << c.env[0] << ":\n" << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.env.back() << ":\n" << err;
        if (lines.empty()) continue;
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        if (c.not_says) {
            EXPECT_EQ(lines[0].find(c.not_says), std::string::npos) << lines[0];
        }
    }
}

}  // namespace
