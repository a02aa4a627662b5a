// The programs as users run them, under the headless host with input scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/support/pen_fixture.h"
#include "platform/inspect.h"
#include "platform/script.h"
#include "support/golden.h"

namespace {

constexpr uint64_t MS = 1000000;

// Retrace k of the default 60 Hz display.
uint64_t retrace(uint64_t k) {
    return k * 1000000000ull / 60;
}
// The first retrace strictly after t.
uint64_t next_retrace(uint64_t t) {
    uint64_t k = t * 60 / 1000000000ull;
    while (retrace(k) <= t) ++k;
    return k;
}

// The mouse and keys as the script sets them, followed through time.
struct ScriptModel {
    std::vector<pc::ScriptEvent> events;
    size_t next = 0;
    int x = 320, y = 240, buttons = 0;
    std::vector<std::pair<uint64_t, char>> keys;

    explicit ScriptModel(const std::string& text) {
        std::string error;
        EXPECT_TRUE(pc::parse_script(text, events, error)) << error;
        for (const auto& e : events) {
            if (e.kind == pc::ScriptEvent::Kind::key && e.down)
                keys.emplace_back(e.time_ns, char(e.key.ascii));
        }
    }
    void advance(uint64_t t) {
        for (; next < events.size() && events[next].time_ns <= t; ++next) {
            const auto& e = events[next];
            if (e.kind == pc::ScriptEvent::Kind::move) {
                x = e.x;
                y = e.y;
            } else if (e.kind == pc::ScriptEvent::Kind::button) {
                buttons = e.down ? buttons | (1 << e.button) : buttons & ~(1 << e.button);
            }
        }
    }
};

// The samples the recorder takes when its first sampling pass is at `start`: one pass per
// frame, the pass after a right click when the button is seen released, ending with the pass
// that reads `q`.
std::vector<PenRecord> expected_samples(const std::string& script, uint64_t start,
                                        uint64_t q_time) {
    ScriptModel m(script);
    std::vector<PenRecord> out;
    uint64_t t = start;
    for (;;) {
        m.advance(t);
        if (m.buttons == 0) {
            out.push_back({m.x, m.y, PEN_FLAG_UP});
        } else if (m.buttons == 1) {
            out.push_back({m.x, m.y, PEN_FLAG_DOWN});
        } else {
            out.push_back({0, 0, PEN_FLAG_DOWN});
        }
        if (t >= q_time || out.size() > 100000) return out;
        int buttons = m.buttons;
        uint64_t presented = retrace(next_retrace(t));
        if (buttons == 2) {
            uint64_t w = presented;
            do {
                w += MS;
                m.advance(w);
            } while (m.buttons == 2);
            t = w;
        } else {
            t = presented;
        }
    }
}

// The temporary files beside `name`: the names that begin with it and a dot.
std::vector<std::string> strays_beside(const std::string& name) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string n = e.path().filename().string();
        if (n.rfind(name + ".", 0) == 0) found.push_back(n);
    }
    return found;
}

bool same(const PenRecord& a, const PenRecord& b) {
    return a.x == b.x && a.y == b.y && a.flag == b.flag;
}

std::string stroke(int x0, int y0, int dx, int dy, int steps) {
    std::string s;
    for (int i = 1; i <= steps; ++i) {
        s += "+17 move " + std::to_string(x0 + dx * i) + " " + std::to_string(y0 + dy * i) + "\n";
    }
    return s;
}

class ProgramTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(ProgramTest, RecordThenReplayThenQuit) {
    std::string recording =
        "# first button, a name, the countdown\n"
        "300 move 300 165\n+100 press left\n+50 release left\n"
        "+300 type test.pen\n+50 key Enter\n"
        "+6500 move 100 100\n"
        "# two strokes, a clear with the right button, one more stroke, q\n"
        "+100 press left\n" +
        stroke(100, 100, 3, 1, 40) + "+10 release left\n" + "+200 move 100 300\n+100 press left\n" +
        stroke(100, 300, 2, -2, 40) +
        "+10 release left\n+300 press right\n+500 release right\n+200 move 300 300\n"
        "+100 press left\n" +
        stroke(300, 300, -1, 3, 30) + "+10 release left\n+1000 key q\n";
    // The replay: second button, the same name; then the third button, held.
    std::string replay =
        "+1000 move 300 205\n+100 press left\n+50 release left\n+300 type test.pen\n"
        "+50 key Enter\n";
    ScriptModel probe(recording);
    const uint64_t q_time = probe.keys.back().first;
    std::string script = recording + replay;
    // Generous room for the replay of the samples (well under 20 s of frames); the capture lands
    // during the second of pen-up samples that ends the recording, when the picture is final.
    std::string text = script;
    int status = 0;
    {
        // First pass: find how many samples were taken to place the capture and the quit.
        std::string first = script + "+30000 move 300 245\n+100 press left\n";
        status = run_program("inkcraft", {}, first);
        ASSERT_EQ(status, 0) << read_file("stderr.txt");
    }
    ASSERT_EQ(load_pen_file("test.pen"), 0);
    const uint32_t n = pen_header_count();
    std::vector<PenRecord> saved(pen_records, pen_records + n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pen_header.name)), "test.pen");
    EXPECT_EQ(read_file("test.pen").size(), 53 + 9 * size_t(n));

    // The samples are the script's mouse, one per frame, from some frame after the countdown.
    std::optional<uint64_t> start;
    for (uint64_t k = next_retrace(5000 * MS); retrace(k) < 9000 * MS && !start; ++k) {
        uint64_t t0 = retrace(k) + 10 * MS;  // the countdown's last pass waits 10 ms
        std::vector<PenRecord> want = expected_samples(recording, t0, q_time);
        if (want.size() == saved.size() &&
            std::equal(want.begin(), want.end(), saved.begin(), same)) {
            start = t0;
        }
    }
    ASSERT_TRUE(start.has_value()) << "the " << n << " saved samples match no run of the script";
    int clears = 0;
    for (const PenRecord& r : saved) clears += same(r, {0, 0, PEN_FLAG_DOWN});
    EXPECT_EQ(clears, 1);

    // Second run: the same, with the replay's last frame captured. The replay starts within
    // 200 ms of its Enter and runs n frames; its last 60 frames are all the same picture.
    ScriptModel full(script);
    const uint64_t enter = full.keys.back().first;
    const uint64_t end = enter + uint64_t(n) * 1000000000ull / 60;
    std::string second = script;
    second += std::to_string((end - 400 * MS) / MS) + " capture replay.png\n";
    second += std::to_string((end + 2000 * MS) / MS) + " move 300 245\n+100 press left\n";
    ASSERT_EQ(run_program("inkcraft", {}, second), 0) << read_file("stderr.txt");
    pc::Frame shot;
    ASSERT_TRUE(pc::read_png("replay.png", shot));
    EXPECT_TRUE(frame_matches_golden(shot, "inkcraft_replay"));
}

TEST_F(ProgramTest, ClickAtStartUpEndsTheMaker) {
    EXPECT_EQ(run_program("inkcraft", {}, "100 click left\n"), 0);
}

TEST_F(ProgramTest, MakerOnlyTakesTheLeftButton) {
    // Right and middle clicks on the first button do nothing; the close request ends the menu.
    EXPECT_EQ(run_program("inkcraft", {},
                          "50 move 300 165\n+50 click right\n+200 click middle\n"
                          "+200 press left\n+0 press right\n+200 close\n",
                          {"INK_LAST_FRAME=last.png"}),
              0);
    pc::Frame f;
    ASSERT_TRUE(pc::read_png("last.png", f));
    // Still the menu: left of the buttons is black, where the file-name prompt would be grey.
    EXPECT_EQ(f.pixels[185 * 640 + 160], 0);
    EXPECT_EQ(f.pixels[165 * 640 + 205], 8);  // inside the first button
}

TEST_F(ProgramTest, MakerWithoutVesaFailsWithTheMessage) {
    std::string err, out;
    EXPECT_EQ(run_program("inkcraft", {}, "", {"INK_VBE=off"}, &err, &out), 1);
    EXPECT_EQ(out, "VESA BIOS Not Found !!!!\n");
}

TEST_F(ProgramTest, WithoutADisplayTheMakerSaysSoAndEnds) {
    std::string err;
    EXPECT_EQ(run_program("inkcraft", {}, "", {"INK_HOST=", "DISPLAY=", "WAYLAND_DISPLAY="}, &err),
              1);
    EXPECT_NE(err.find("INK_HOST=headless"), std::string::npos) << err;
}

TEST_F(ProgramTest, PlayerArguments) {
    write_recording("one.pen", {{5, 5, PEN_FLAG_DOWN}});
    std::string err;
    // A wrong count of arguments: the cause and the usage, and the display left alone.
    EXPECT_EQ(run_program("inkshow", {}, "", {"INK_LAST_FRAME=never.png"}, &err), 2);
    EXPECT_EQ(err.rfind("inkshow: expected one pen recording", 0), 0u) << err;
    EXPECT_NE(err.find("; usage: inkshow FILE.pen"), std::string::npos) << err;
    EXPECT_EQ(
        run_program("inkshow", {"one.pen", "two.pen"}, "", {"INK_LAST_FRAME=never.png"}, &err), 2);
    EXPECT_EQ(err.rfind("inkshow: too many arguments", 0), 0u) << err;
    EXPECT_NE(err.find("; usage: inkshow FILE.pen"), std::string::npos) << err;
    EXPECT_EQ(read_file("never.png"), "");
    EXPECT_EQ(run_program("inkshow", {"missing.pen"}, "", {"INK_LAST_FRAME=never.png"}, &err), 1);
    EXPECT_NE(err.find("missing.pen"), std::string::npos);
    EXPECT_EQ(read_file("never.png"), "");  // the display was never opened
    std::filesystem::create_directory("folder.pen");
    EXPECT_EQ(run_program("inkshow", {"folder.pen"}, "", {"INK_LAST_FRAME=never.png"}, &err), 1);
    EXPECT_NE(err.find("folder.pen"), std::string::npos) << err;
    EXPECT_EQ(read_file("never.png"), "");
    EXPECT_EQ(run_program("inkshow", {"one.pen"}, "", {"INK_LAST_FRAME=last.png"}), 0);
    pc::Frame f;
    ASSERT_TRUE(pc::read_png("last.png", f));
    EXPECT_NE(f.pixels[8 * 640 + 8], 0);  // the pen stamped where the sample says
}

// What inkcraft cannot open, inkshow refuses too, with one line and before the display opens.
TEST_F(ProgramTest, PlayerRefusesAFileShorterThanAHeader) {
    write_recording("one.pen", {{5, 5, PEN_FLAG_DOWN}});
    ASSERT_TRUE(write_file("empty.pen", ""));
    ASSERT_TRUE(write_file("thirty.pen", read_file("one.pen").substr(0, 30)));
    ASSERT_TRUE(write_file("header52.pen", read_file("one.pen").substr(0, 52)));
    for (const char* name : {"empty.pen", "thirty.pen", "header52.pen", "/dev/null"}) {
        std::string err;
        EXPECT_EQ(run_program("inkshow", {name}, "", {"INK_LAST_FRAME=never.png"}, &err), 1)
            << name;
        EXPECT_EQ(err,
                  std::string("inkshow: ") + name +
                      " is not a pen recording: it is shorter than a recording's 53-byte header\n");
        EXPECT_FALSE(std::filesystem::exists("never.png")) << name;  // no display was opened
        std::filesystem::remove("never.png");
    }
}

// A recording that arrives through a pipe can be read only once; the player plays it.
TEST_F(ProgramTest, PlayerPlaysARecordingFromAPipe) {
    std::vector<PenRecord> samples(30, {20, 20, PEN_FLAG_UP});
    samples.back() = {100, 100, PEN_FLAG_DOWN};
    write_recording("one.pen", samples);
    std::string command =
        "cat one.pen | env -u INK_SCRIPT INK_HOST=headless "
        "INK_LAST_FRAME=last.png " +
        std::string(INK_BIN_DIR) + "/inkshow /dev/stdin 2>err.txt";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << read_file("err.txt");
    EXPECT_EQ(read_file("err.txt"), "");
    pc::Frame f;
    ASSERT_TRUE(pc::read_png("last.png", f));
    EXPECT_NE(f.pixels[103 * 640 + 103], 0);  // the pen stamped where the last sample says
    EXPECT_NE(f.pixels[470 * 640 + 320], 0);  // the status line of the replay
}

TEST_F(ProgramTest, PlayerFindsItsDataFromAnyDirectory) {
    // The scratch directory holds no data files: pen.ani and the fonts come from the build.
    write_recording("one.pen", {{5, 5, PEN_FLAG_DOWN}});
    std::string err;
    EXPECT_EQ(run_program("inkshow", {"one.pen"}, "", {}, &err), 0);
    EXPECT_EQ(err.find("cannot open"), std::string::npos) << err;
}

// penframe never writes its picture over the recording it replays, however the output is named.
TEST_F(ProgramTest, PenframeRefusesToWriteOverTheRecording) {
    write_recording("one.pen", {{5, 5, PEN_FLAG_DOWN}});
    const std::string pen = read_file("one.pen");
    std::filesystem::create_symlink("one.pen", "link.png");
    for (const char* out : {"one.pen", "./one.pen", "link.png"}) {
        std::string err;
        EXPECT_EQ(run_program("penframe", {"one.pen", "5", out}, "", {}, &err), 2) << out;
        EXPECT_EQ(err, std::string("penframe: the output ") + out + " is the recording one.pen\n");
        EXPECT_EQ(read_file("one.pen"), pen) << out;
    }
    EXPECT_EQ(run_program("penframe", {"one.pen", "5", "frame.png"}, ""), 0);
    pc::Frame f;
    EXPECT_TRUE(pc::read_png("frame.png", f));
}

// Without input for INK_IDLE_TIMEOUT_MS the headless host asks the program to end, and says so:
// a replay longer than that is cut, visibly. 0 lets it play to the end.
TEST_F(ProgramTest, IdleTimeoutEndsALongReplayAndSaysSo) {
    std::vector<PenRecord> samples(180, {20, 20, PEN_FLAG_UP});  // three seconds at 60 Hz
    samples.back() = {100, 100, PEN_FLAG_DOWN};
    write_recording("long.pen", samples);
    struct Case {
        const char* timeout_ms;
        bool cut;
    };
    for (const Case c : {Case{"1000", true}, Case{"0", false}}) {
        std::string err;
        std::remove("last.png");
        EXPECT_EQ(run_program("inkshow", {"long.pen"}, "",
                              {std::string("INK_IDLE_TIMEOUT_MS=") + c.timeout_ms,
                               "INK_LAST_FRAME=last.png"},
                              &err),
                  0);
        EXPECT_EQ(err.find("INK_IDLE_TIMEOUT_MS") != std::string::npos, c.cut) << err;
        pc::Frame f;
        ASSERT_TRUE(pc::read_png("last.png", f));
        EXPECT_EQ(f.pixels[103 * 640 + 103] != 0, !c.cut) << c.timeout_ms;  // the last sample
    }
}

}  // namespace

namespace {

// Into a recording that would run for ten virtual minutes.
const char* LONG_RECORDING =
    "300 move 300 165\n+100 click left\n+300 type long.pen\n+50 key Enter\n"
    "+6500 press left\n+600000 key q\n";

// A recording is not saved over a file its user may not write: the maker asks for another
// name. Run as root, the maker runs as nobody, for whom the protection holds.
TEST_F(ProgramTest, WriteProtectedRecordingIsKeptAndAnotherNameAsked) {
    write_recording("prot.pen", {{5, 5, PEN_FLAG_DOWN}});
    const std::string earlier = read_file("prot.pen");
    ASSERT_EQ(::chmod(".", 0777), 0);  // only the file's own mode refuses
    ASSERT_EQ(::chmod("prot.pen", 0444), 0);
    write_file("script.txt",
               "300 move 300 165\n+100 click left\n+300 type prot.pen\n+50 key Enter\n"
               "+6500 key q\n+500 type other.pen\n+100 key Enter\n"
               "+2000 move 300 245\n+100 click left\n");
    const OtherUserRun run = run_as_other_user("inkcraft", {}, {"INK_SCRIPT=script.txt"});
    if (!run.skip.empty()) GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file("prot.pen"), earlier);
    struct stat st {};
    ASSERT_EQ(::stat("prot.pen", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    ASSERT_EQ(load_pen_file("other.pen"), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(pen_header.name), "other.pen");
    EXPECT_GE(pen_header_count(), 1u);
}

// When neither the name nor any recovery name can take the drawing, the maker says it is lost,
// and why, and fails; it leaves no temporary file behind. Run as nobody, for whom a folder of
// root's refuses new files.
TEST_F(ProgramTest, DrawingNoFileCanTakeIsLostAndTheMakerFails) {
    struct Case {
        const char* what;
        mode_t folder;
        long limit_bytes;  // as on a full disk; 0: no limit
        const char* why;
    };
    const Case cases[] = {
        {"unwritable_folder", 0555, 0, "Permission denied"},
        {"full_disk", 0777, 200, "File too large"},
    };
    for (const Case& c : cases) {
        write_file("script.txt",
                   "300 move 300 165\n+100 click left\n+300 type lost.pen\n+50 key Enter\n"
                   "+6500 press left\n+1000 close\n");
        ASSERT_EQ(::chmod(".", c.folder), 0);
        OtherUserRun r =
            run_as_other_user("inkcraft", {}, {"INK_SCRIPT=script.txt"}, c.limit_bytes);
        ASSERT_EQ(::chmod(".", 0700), 0);
        if (!r.skip.empty()) GTEST_SKIP() << r.skip;
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("could not save the recording as lost.pen (") + c.why),
                  std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("the drawing is lost"), std::string::npos) << c.what << ": " << r.err;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            left.push_back(e.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"script.txt"}) << c.what;
    }
}

TEST_F(ProgramTest, ClosingTheWindowSavesTheRecording) {
    std::string script =
        "300 move 300 165\n+100 click left\n+300 type shut.pen\n+50 key Enter\n"
        "+6500 press left\n+1000 close\n";
    EXPECT_EQ(run_program("inkcraft", {}, script), 0);
    ASSERT_EQ(load_pen_file("shut.pen"), 0);
    EXPECT_GE(pen_header_count(), 55u);
}

// Starts `program` of the build in the working directory, standard error into err.txt; its id.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
    std::string path = std::string(INK_BIN_DIR) + "/" + program;
    pid_t pid = fork();
    if (pid == 0) {
        int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        for (const std::string& v : env) putenv(strdup(v.c_str()));
        std::vector<char*> argv{path.data()};
        for (const std::string& a : args) argv.push_back(strdup(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// True once `ready` holds, looked at every 10 ms for up to 20 s.
bool wait_for(const std::function<bool()>& ready) {
    for (int i = 0; i < 2000; ++i) {
        if (ready()) return true;
        usleep(10000);
    }
    return false;
}

// A signal that asks a program to end is taken as a request to end cleanly: the maker saves the
// drawing it is recording, the player stops with status 130, and inkexport stops with status 130
// leaving no temporary file.
struct SignalCase {
    const char* what;
    const char* program;
    int signal;
    int status;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.what;
}

class SignalTest : public ProgramTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, EndsTheProgramCleanly) {
    const SignalCase& c = GetParam();
    const std::string program = c.program;
    // A replay or an export that would run for ten virtual minutes, or a recording as long.
    write_recording("long.pen", std::vector<PenRecord>(36000, {20, 20, PEN_FLAG_DOWN}));
    const std::string pen = read_file("long.pen");
    pid_t pid = -1;
    std::function<bool()> under_way;
    if (program == "inkcraft") {
        std::string script = LONG_RECORDING;
        script.replace(script.find("+600000"), 7, "+500 capture started.png\n+599500");
        write_file("script.txt", script);
        pid = start_program(program, {}, {"INK_HOST=headless", "INK_SCRIPT=script.txt"});
        under_way = [] { return std::filesystem::exists("started.png"); };
    } else if (program == "inkshow") {
        write_file("script.txt", "100 capture started.png\n");
        pid =
            start_program(program, {"long.pen"},
                          {"INK_HOST=headless", "INK_SCRIPT=script.txt", "INK_IDLE_TIMEOUT_MS=0"});
        under_way = [] { return std::filesystem::exists("started.png"); };
    } else {
        pid = start_program(program, {"long.pen", "w.gif"}, {});
        under_way = [] { return !strays_beside("w.gif").empty(); };
    }
    ASSERT_GT(pid, 0);
    const bool started = wait_for(under_way);
    kill(pid, c.signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started) << c.what << ": " << read_file("err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << read_file("err.txt");
    if (program == "inkcraft") {
        ASSERT_EQ(load_pen_file("long.pen"), 0);
        EXPECT_GT(pen_header_count(), 0u);
        EXPECT_LT(pen_header_count(), 36000u);  // ended early, not by its script
    } else {
        EXPECT_EQ(read_file("long.pen"), pen);
        EXPECT_FALSE(std::filesystem::exists("w.gif"));
        EXPECT_EQ(strays_beside("w.gif"), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"maker_sigterm", "inkcraft", SIGTERM, 0},
                                           SignalCase{"maker_sighup", "inkcraft", SIGHUP, 0},
                                           SignalCase{"maker_sigint", "inkcraft", SIGINT, 0},
                                           SignalCase{"player_sigterm", "inkshow", SIGTERM, 130},
                                           SignalCase{"player_sigint", "inkshow", SIGINT, 130},
                                           SignalCase{"player_sighup", "inkshow", SIGHUP, 130},
                                           SignalCase{"export_sigterm", "inkexport", SIGTERM, 130},
                                           SignalCase{"export_sighup", "inkexport", SIGHUP, 130}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
