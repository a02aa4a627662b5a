// Recordings that are not quite recordings, as every program reads them: each plays the whole
// samples the file holds (up to its count and the limit) and says in one line what is odd;
// pendump's listing stays one line per field whatever the name field holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/support/pen_fixture.h"
#include "gfx/files/pen_check.h"

namespace {

// A recording's bytes: `count` in the header, `held` samples, then `extra` bytes.
std::string recording(uint32_t count, int held, const std::string& extra = "") {
    std::string b(53, '\0');
    std::memcpy(b.data(), "PEN SIMULATION DATA", 20);
    std::memcpy(b.data() + 20, "SPRITE FILE", 11);
    std::memcpy(b.data() + 31, "ODD.PEN", 8);
    std::memcpy(b.data() + 44, "DATA:", 5);
    for (int i = 0; i < 4; ++i) b[49 + i] = char(count >> (8 * i));
    for (int k = 0; k < held; ++k) {
        const int32_t v = 100 + k;  // a diagonal of pen-down samples
        for (int32_t coordinate : {v, v}) {
            for (int i = 0; i < 4; ++i) b.push_back(char(uint32_t(coordinate) >> (8 * i)));
        }
        b.push_back(char(PEN_FLAG_DOWN));
    }
    return b + extra;
}

struct OddCase {
    const char* what;
    std::string bytes;
    int samples;        // the samples played
    const char* words;  // part of what is said
};

std::vector<OddCase> odd_cases() {
    std::string relabelled = recording(3, 3);
    std::memcpy(relabelled.data() + 44, "DATA;", 5);
    std::string text =
        "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:"
        "/usr/sbin/nologin\nbin:x:2:2:bin:/bin:/usr/sbin/nologin\n";
    return {
        {"labels that are not a recording's", relabelled, 3,
         "is not a pen recording (its header's"},
        {"a count above the samples", recording(9, 4), 4, "it holds only 4 of the samples"},
        {"a count above the limit", recording(900000, 2), 2, "more than 800,000"},
        {"bytes after the last sample", recording(2, 2, "tail"), 2, "bytes follow its last"},
        {"a text file", text, int((text.size() - 53) / 9), "is not a pen recording"},
    };
}

int lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class OddRecordingTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(OddRecordingTest, EveryProgramPlaysItAndSaysWhatIsOdd) {
    for (const OddCase& c : odd_cases()) {
        ASSERT_TRUE(write_file("odd.pen", c.bytes));
        const PenCheck check =
            pen_file_check(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ASSERT_EQ(int(check.samples), c.samples) << c.what;
        const std::string line = "odd.pen " + pen_check_message(check) + "\n";
        EXPECT_NE(line.find(c.words), std::string::npos) << c.what << ": " << line;

        struct Run {
            const char* program;
            std::vector<std::string> args;
            std::vector<std::string> env;
        };
        const Run runs[] = {
            {"inkshow", {"odd.pen"}, {"INK_LAST_FRAME=last.png"}},
            {"penframe", {"odd.pen", std::to_string(c.samples), "last.png"}, {}},
            {"pendump", {"odd.pen"}, {}},
            {"inkexport", {"--png", "last.png", "odd.pen", "odd.gif"}, {}},
        };
        for (const Run& r : runs) {
            const std::string what = std::string(r.program) + ", " + c.what;
            std::remove("last.png");
            std::string err, out;
            EXPECT_EQ(run_program(r.program, r.args, "", r.env, &err, &out), 0) << what << err;
            EXPECT_EQ(err, std::string(r.program) + ": " + line) << what;
            if (std::string(r.program) == "pendump") {
                EXPECT_EQ(lines(out), 1 + c.samples) << what;
                continue;
            }
            pc::Frame f;
            ASSERT_TRUE(pc::read_png("last.png", f)) << what;
            if (c.samples > 0 && c.bytes.substr(0, 4) == "PEN ") {
                const int at = 100 + c.samples - 1;  // the last sample played
                EXPECT_NE(f.pixels[(at + 3) * 640 + at + 3], 0) << what;
            }
        }
    }
    // The maker plays it from its menu and says the same on standard error.
    ASSERT_TRUE(write_file("odd.pen", recording(9, 4)));
    std::string err;
    EXPECT_EQ(run_program("inkcraft", {},
                          "300 move 300 205\n+100 click left\n+300 type odd.pen\n+50 key Enter\n"
                          "+2000 move 300 245\n+100 click left\n",
                          {}, &err),
              0);
    EXPECT_NE(err.find("inkcraft: odd.pen is an odd pen recording (it holds only 4 of"),
              std::string::npos)
        << err;
}

// Every program reads a recording through a pipe as from its file: named "-" (standard input),
// as /dev/stdin, or as a FIFO that a writer opens later. Each gives what the file gives.
TEST_F(OddRecordingTest, EveryProgramReadsAPipeAsItsFile) {
    ASSERT_TRUE(write_file("rec.pen", recording(40, 40)));
    const std::string env = "env -u INK_SCRIPT INK_HOST=headless INK_LAST_FRAME= ";
    struct Program {
        const char* name;
        const char* args;    // IN stands for the recording's name
        const char* output;  // the file it writes, or "" for its standard output
    };
    const Program programs[] = {
        {"inkshow", "IN", ""},
        {"pendump", "IN", ""},
        {"penframe", "IN 30 out.png", "out.png"},
        {"inkexport", "IN out.gif", "out.gif"},
    };
    struct Source {
        const char* what;
        const char* before;  // the shell's words before the program
        const char* name;
    };
    const Source sources[] = {
        {"file", "", "rec.pen"},
        {"standard input", "cat rec.pen | ", "-"},
        {"/dev/stdin", "cat rec.pen | ", "/dev/stdin"},
        {"a FIFO", "rm -f fifo.pen; mkfifo fifo.pen; (sleep 0.2; cat rec.pen >fifo.pen) & ",
         "fifo.pen"},
    };
    for (const Program& p : programs) {
        std::string from_file;
        for (const Source& s : sources) {
            const std::string what = std::string(p.name) + " from " + s.what;
            std::string args = p.args;
            args.replace(args.find("IN"), 2, s.name);
            std::remove("out.txt");
            std::remove(p.output);
            const std::string command = std::string(s.before) + env + INK_BIN_DIR + "/" + p.name +
                                        " " + args + " >out.txt 2>err.txt";
            const int raw = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw)) << what;
            EXPECT_EQ(WEXITSTATUS(raw), 0) << what << ": " << read_file("err.txt");
            EXPECT_EQ(read_file("err.txt"), "") << what;
            const std::string got = read_file(*p.output ? p.output : "out.txt");
            if (from_file.empty()) {
                from_file = got;
                EXPECT_FALSE(got.empty() && *p.output) << what;
            } else {
                EXPECT_EQ(got, from_file) << what;
            }
        }
    }
}

TEST_F(OddRecordingTest, PendumpKeepsTheNameFieldToOneWord) {
    struct NameCase {
        std::string field;  // the 13 bytes' start, up to a zero byte
        const char* shown;
    };
    const NameCase cases[] = {
        {"hello.pen", "hello.pen"},
        {"a b,c", "a\\x20b\\x2Cc"},
        {"x\ny\r", "x\\x0Ay\\x0D"},
        {"back\\slash", "back\\x5Cslash"},
        {"\xC7\xD1\x7F", "\\xC7\\xD1\\x7F"},
        {"0123456789abc", "0123456789abc"},  // all 13 bytes, no zero byte
    };
    for (const NameCase& c : cases) {
        std::string bytes = recording(1, 1);
        std::memset(bytes.data() + 31, 0, 13);
        std::memcpy(bytes.data() + 31, c.field.data(), c.field.size());
        ASSERT_TRUE(write_file("name.pen", bytes));
        std::string err, out;
        EXPECT_EQ(run_program("pendump", {"name.pen"}, "", {}, &err, &out), 0) << c.shown;
        EXPECT_EQ(out, std::string("# name ") + c.shown + ", 1 samples\n100 100 1\n");
    }
}

}  // namespace
