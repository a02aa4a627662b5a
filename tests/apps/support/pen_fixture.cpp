#include "apps/support/pen_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "gfx/files/sprite_bank.h"
#include "platform/input.h"
#include "platform/inspect.h"

extern char** environ;

namespace {
uint8_t one_pixel_pen[1] = {15};
}

void PenTest::SetUp() {
    DisplayTest::SetUp();
    dir_ = new ScratchDir;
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
    return pc::counters().vbe_set_window / 5;
}

pc::Frame PenTest::capture(const std::string& name) {
    pc::Frame f;
    EXPECT_TRUE(pc::read_png(name, f)) << name;
    return f;
}

void write_recording(const std::string& name, const std::vector<PenRecord>& samples) {
    pen_header_init();
    std::memset(pen_header.name, 0, sizeof pen_header.name);
    std::memcpy(pen_header.name, name.c_str(), std::min(name.size(), size_t(12)));
    pen_count = int32_t(samples.size());
    std::copy(samples.begin(), samples.end(), pen_records);
    ASSERT_EQ(save_pen_file(name.c_str()), 0);
}

int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& script, const std::vector<std::string>& env, std::string* err,
                std::string* out) {
    std::string path = std::string(INK_BIN_DIR) + "/" + program;
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> vars;
    bool host_given = false;
    for (const std::string& v : env) host_given = host_given || v.rfind("INK_HOST=", 0) == 0;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& v : env) {
            size_t eq = v.find('=');
            replaced = replaced || std::strncmp(*e, v.c_str(), eq + 1) == 0;
        }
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
