/*
 * Sets up the display, sprite bank and working directory for pen tests, and runs built programs as
 * child processes. One runner spawns the program with a filtered copy of the test's environment;
 * the other forks, gives up root and runs a copy from a folder open to other users. Both wait for
 * the child before they read its output from files, and report a death by signal as 128 plus the
 * signal number.
 */
#include "apps/support/pen_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "gfx/files/sprite_bank.h"
#include "platform/input.h"
#include "platform/inspect.h"

extern char** environ;

namespace {
// Static, because the sprite bank keeps a pointer to it for the whole test.
uint8_t one_pixel_pen[1] = {15};
}

void PenTest::SetUp() {
    DisplayTest::SetUp();
    dir_ = new ScratchDir;
    // Whatever the bank holds is released before its pixel pointer is overwritten.
    free_sprite_bank();
    sprite_bank.count = 1;
    sprite_bank.width[0] = 1;
    sprite_bank.height[0] = 1;
    sprite_bank.pixels[0] = one_pixel_pen;
}

void PenTest::TearDown() {
    sprite_bank = SpriteBank{};  // the pen pixel is not the bank's to release
    delete dir_;
    DisplayTest::TearDown();
}

void PenTest::script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(pc::add_script(text, error)) << error;
}

int PenTest::presents() const {
    // Whole division leaves out a present still under way: 14 bank selections count as 2 frames.
    return pc::counters().vbe_set_window / 5;
}

pc::Frame PenTest::capture(const std::string& name) {
    pc::Frame f;
    EXPECT_TRUE(pc::read_png(name, f)) << name;
    return f;
}

void write_recording(const std::string& name, const std::vector<PenRecord>& samples) {
    pen_recording_set(name.c_str(), samples.data(), samples.size());
    ASSERT_EQ(save_pen_file(name.c_str()), 0);
}

int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& script, const std::vector<std::string>& env, std::string* err,
                std::string* out) {
    std::string path = std::string(INK_BIN_DIR) + "/" + program;
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `words`, which must not grow or change until the
    // program has started. The same holds for `vars` and `envp`.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> vars;
    bool host_given = false;
    for (const std::string& v : env) host_given = host_given || v.rfind("INK_HOST=", 0) == 0;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& v : env) {
            // The comparison includes the equals sign, so a setting replaces only the variable of
            // exactly that name. Each entry of `env` must contain one: without it the length would
            // be 0 and match every variable.
            size_t eq = v.find('=');
            replaced = replaced || std::strncmp(*e, v.c_str(), eq + 1) == 0;
        }
        // INK_ settings of the surrounding environment are dropped, so that a run depends only on
        // what the test passes.
        if (std::strncmp(*e, "INK_", 4) != 0 && !replaced) vars.emplace_back(*e);
    }
    if (!host_given) vars.emplace_back("INK_HOST=headless");
    if (!script.empty()) {
        write_file("script.txt", script);
        vars.emplace_back("INK_SCRIPT=script.txt");
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child, relative to the working directory, and truncated so that no output of
    // an earlier run is read back.
    posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (err) *err = read_file("stderr.txt");
    if (out) *out = read_file("stdout.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

OtherUserRun run_as_other_user(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env, long limit_bytes) {
    namespace fs = std::filesystem;
    OtherUserRun run;
    char pattern[] = "/tmp/inkcraft-bin-XXXXXX";
    if (!::mkdtemp(pattern)) {
        run.skip = "cannot make a folder for the programs' copies";
        return run;
    }
    const fs::path copies = pattern;
    std::error_code ec;
    fs::create_directories(copies / "bin", ec);
    fs::create_directories(copies / "share" / "inkcraft", ec);
    fs::copy_file(fs::path(INK_BIN_DIR) / program, copies / "bin" / program, ec);
    for (const auto& e : fs::directory_iterator(INK_DATA_DIR, ec)) {
        fs::copy_file(e.path(), copies / "share" / "inkcraft" / e.path().filename(), ec);
    }
    // mkdtemp makes a folder that only its owner can enter. The iterator visits what is inside it
    // but not the folder itself, which therefore gets its own chmod.
    for (const auto& e : fs::recursive_directory_iterator(copies, ec)) {
        ::chmod(e.path().c_str(), 0755);  // data files too: nothing there is secret
    }
    ::chmod(copies.c_str(), 0755);
    const std::string path = (copies / "bin" / program).string();
    if (ec || !fs::exists(path)) {
        fs::remove_all(copies, ec);
        run.skip = "cannot copy " + program + " and its data files";
        return run;
    }

    // Arguments and environment are built before the fork, which leaves the child only system
    // calls to make. Nothing is inherited from the test's environment.
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars{"PATH=/usr/bin:/bin", "INK_HOST=headless"};
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    // The parent opens standard error, so that the user needs no right to make it.
    char err_name[] = "/tmp/inkcraft-err-XXXXXX";
    const int err_fd = ::mkstemp(err_name);
    // Without an error file there is no fork, and -1 leads to the skip message at the end.
    const pid_t child = err_fd < 0 ? -1 : ::fork();
    if (child == 0) {
        ::dup2(err_fd, 2);
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        // Groups and group id go first, since after setuid the process no longer has the right to
        // change them. A test not run by root keeps its user. Status 125 tells the parent that the
        // preparation failed.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0 || ::geteuid() == 0)) {
            ::_exit(125);
        }
        ::signal(SIGXFSZ, SIG_DFL);  // as a shell would leave it: the program must take it
        if (limit_bytes > 0) {
            // Soft and hard limit are equal, so the program cannot raise its own limit again.
            struct rlimit small = {rlim_t(limit_bytes), rlim_t(limit_bytes)};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(125);
        }
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(126);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (err_fd >= 0) {
        ::close(err_fd);
        run.err = read_file(err_name);
        ::unlink(err_name);
    }
    // Only now, with the child finished, can the copies go.
    fs::remove_all(copies, ec);
    if (child < 0) run.skip = "cannot start a child process";
    // 125 and 126 are the child's own signals for a failed set-up and a failed execve, so a
    // program tested here must not use them as exit statuses.
    if (run.status == 125) run.skip = "cannot run a program as a user other than root";
    if (run.status == 126) run.skip = "user nobody cannot run the copy of " + program;
    return run;
}
