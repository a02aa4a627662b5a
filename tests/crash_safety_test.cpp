// What users must never lose: a process killed (SIGKILL) at any moment while it rewrites a
// recording or an archive leaves that file exactly as it was before or exactly as it was to
// become, never torn. A child process rewrites the file over and over and is killed after a
// random delay; each time, the file must be one of the states it may be in. A process that
// crashes (SIGSEGV, SIGBUS, SIGABRT) meanwhile leaves no temporary file behind either.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gfx/files/archive.h"
#include "gfx/files/pen_file.h"
#include "support/display_fixture.h"

namespace {

constexpr int TRIALS = 150;

// One way of rewriting a file, with every content the file may show while it is rewritten.
struct Rewrite {
    std::string file;
    std::vector<std::string> states;  // states[0] is put in place before each trial
    std::function<void()> pass;       // one pass of rewriting, from states[0] to states[0] or on
    bool repeat = false;              // the child repeats the pass until it is killed
};

// Samples that differ from one recording to the next.
void fill_recording(int32_t count, int32_t seed) {
    pen_count = count;
    for (int32_t i = 0; i < count; ++i)
        pen_records[i] = {i * 3 + seed, seed - i, static_cast<uint8_t>((i + seed) & 1)};
}

// A recording saved again and again, alternating between an old and a new content of
// different lengths (about 2 and 3 MB).
Rewrite pen_save() {
    Rewrite r;
    r.file = "walk.pen";
    pen_header_init();
    fill_recording(300000, 1);
    EXPECT_EQ(save_pen_file(r.file.c_str()), 0);
    r.states.push_back(read_file(r.file));
    fill_recording(200000, 2);
    EXPECT_EQ(save_pen_file(r.file.c_str()), 0);
    r.states.push_back(read_file(r.file));
    r.pass = [file = r.file] {
        for (int32_t seed : {2, 1}) {
            fill_recording(seed == 1 ? 300000 : 200000, seed);
            if (save_pen_file(file.c_str()) != 0) _exit(1);
        }
    };
    r.repeat = true;
    return r;
}

// An archive of four large members from which three are deleted one after the other.
Rewrite archive_delete() {
    Rewrite r;
    r.file = "media.res";
    const char* members[] = {"one.dat", "two.dat", "three.dat", "four.dat"};
    res_list_clear();
    for (int m = 0; m < 4; ++m) {
        std::string bytes(600000 + 1000 * m, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * (m + 3) >> 3);
        EXPECT_TRUE(write_file(members[m], bytes));
        EXPECT_EQ(res_list_add(members[m]), RES_OK);
    }
    EXPECT_EQ(res_build(r.file.c_str()), RES_OK);
    r.states.push_back(read_file(r.file));
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(res_delete(r.file.c_str(), members[m]), RES_OK);
        r.states.push_back(read_file(r.file));
    }
    r.pass = [file = r.file, members] {
        for (int m = 0; m < 3; ++m)
            if (res_delete(file.c_str(), members[m]) != RES_OK) _exit(1);
    };
    return r;
}

// Files that a killed rewrite may leave beside its target (its temporary files), removed so
// that the next trial starts clean. Returns how many there were.
int remove_leftovers(const Rewrite& r) {
    int removed = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        if (name != r.file && name.rfind(r.file + ".", 0) == 0)
            removed += std::filesystem::remove(e.path());
    }
    return removed;
}

// Ends the rewriting child by `signal` at random moments, `trials` times. A crash (any signal
// but SIGKILL) must leave no temporary file.
void kill_while_rewriting(const Rewrite& r, int signal = SIGKILL, int trials = TRIALS) {
    ASSERT_GE(r.states.size(), 2u);
    // How long one pass takes here sets the range of the kill delays.
    ASSERT_TRUE(write_file(r.file, r.states[0]));
    auto start = std::chrono::steady_clock::now();
    r.pass();
    long pass_us = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();

    std::mt19937 rng(20240601);
    std::uniform_int_distribution<long> delay_us(0, std::max(pass_us, 1000L));
    std::vector<int> seen(r.states.size(), 0);
    int leftovers = remove_leftovers(r);
    for (int trial = 0; trial < trials; ++trial) {
        const int left = remove_leftovers(r);
        if (signal != SIGKILL) {
            ASSERT_EQ(left, 0) << "a crash left a temporary file, trial " << trial;
        }
        leftovers += left;
        ASSERT_TRUE(write_file(r.file, r.states[0]));
        long delay = delay_us(rng);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(60);  // never outlives a test run gone wrong
            const rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            do r.pass();
            while (r.repeat);
            for (;;) pause();
        }
        usleep(static_cast<useconds_t>(delay));
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // A sanitizer reports a crash and exits with a status of its own.
        const bool crashed = signal != SIGKILL && WIFEXITED(status) && WEXITSTATUS(status) != 0;
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) || crashed)
            << "the rewriting failed in trial " << trial;
        std::string now = read_file(r.file);
        auto state = std::find(r.states.begin(), r.states.end(), now);
        ASSERT_NE(state, r.states.end())
            << "trial " << trial << ", killed after " << delay << " us: " << r.file << " is "
            << now.size() << " bytes, none of the states it may be in";
        ++seen[size_t(state - r.states.begin())];
    }
    const int left = remove_leftovers(r);
    if (signal != SIGKILL) {
        EXPECT_EQ(left, 0) << "a crash left a temporary file";
    }
    leftovers += left;
    std::string outcome;
    for (int n : seen) outcome += std::to_string(n) + " ";
    ::testing::Test::RecordProperty("states_seen", outcome);
    std::printf("states seen after the kills: %s(pass of %ld us), temporary files left: %d\n",
                outcome.c_str(), pass_us, leftovers);
}

TEST(CrashSafety, KilledPenSaveLeavesTheOldOrTheNewRecording) {
    ScratchDir dir;
    kill_while_rewriting(pen_save());
}

TEST(CrashSafety, KilledArchiveDeleteLeavesAWholeArchive) {
    ScratchDir dir;
    kill_while_rewriting(archive_delete());
}

TEST(CrashSafety, CrashedRewritesLeaveNoTemporaryFile) {
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir dir;
        kill_while_rewriting(pen_save(), signal, 30);
        kill_while_rewriting(archive_delete(), signal, 30);
    }
}

}  // namespace
