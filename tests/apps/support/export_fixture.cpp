// Helpers for the tests of inkexport.
#include "apps/support/export_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "apps/inkexport/export.h"
#include "apps/pen/pen.h"
#include "gfx/display/screen.h"
#include "gfx/files/data_files.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/mouse.h"
#include "platform/input.h"
#include "platform/inspect.h"
#include "platform/power.h"
#include "support/display_fixture.h"

// Makes pen recordings, plays them through the player on a headless host and runs the export
// program, so that a test can compare an export with what was shown. A test saves its samples
// under a name in the working directory, then gives that name to both sides. During a replay, a
// retrace observer folds equal pictures into runs, and these become the result. Recordings,
// program output and the search for stray files share the working directory, so a test needs an
// empty one of its own.
std::vector<PenRecord> drawing() {
    std::vector<PenRecord> s;
    auto up = [&](int n, int x, int y) {
        for (int i = 0; i < n; ++i) s.push_back({x, y, PEN_FLAG_UP});
    };
    up(20, 320, 240);
    for (int i = 0; i < 40; ++i) s.push_back({100 + i * 4, 80 + i * 3, PEN_FLAG_DOWN});
    up(45, 260, 200);
    for (int i = 0; i < 20; ++i) s.push_back({-3 + i * 5, 450 + i, PEN_FLAG_DOWN});
    s.push_back({0, 0, PEN_FLAG_DOWN});
    for (int i = 0; i < 30; ++i) s.push_back({400, 300, PEN_FLAG_DOWN});
    for (int i = 0; i < 25; ++i) s.push_back({400 + i * 3, 300 - i * 4, uint8_t(i % 2)});
    up(10, 0, 0);
    return s;
}

// The assertion ends only this function; the caller goes on after a failed save.
void save_recording(const std::string& name, const std::vector<PenRecord>& samples) {
    pen_recording_set(name.c_str(), samples.data(), samples.size());
    ASSERT_EQ(save_pen_file(name.c_str()), 0);
}

namespace {

void grab(void* user, uint64_t t_ns) {
    auto& frames = *static_cast<std::vector<Presented>*>(user);
    pc::Frame f = pc::scan_out();
    Dac dac;
    std::memcpy(dac.data(), f.dac, dac.size());
    // Only the newest run is compared, so a picture that comes back later starts a new run. A
    // changed palette over the same pixels counts as a new picture too.
    if (!frames.empty() && frames.back().pixels == f.pixels && frames.back().dac == dac) {
        ++frames.back().retraces;
        frames.back().last_t_ns = t_ns;
        return;
    }
    frames.push_back({std::move(f.pixels), dac, t_ns, t_ns, 1});
}

}  // namespace

std::vector<Presented> replay(const std::string& pen, int speed) {
    pc::Config config;
    config.host = pc::HostKind::headless;
    config.retrace_hz = EXPORT_RETRACE_HZ;
    config.idle_timeout_ms = 0;
    pc::BootFailure failure;
    EXPECT_TRUE(pc::boot(config, failure)) << failure.reason;
    std::vector<Presented> frames;
    EXPECT_EQ(gfx_open(0x101), 0);
    mouse_init(1280, 960);
    mouse_set_pos(640, 480);
    EXPECT_EQ(load_sprite_bank(data_file_path("pen.ani").c_str()), 1);
    // Set after the display and sprites are ready, so that start-up pictures stay out of the
    // result. The observer holds a pointer to the local vector and must be removed before the
    // return.
    pc::set_retrace_observer(grab, &frames);
    pc::Key faster;
    EXPECT_TRUE(pc::key_by_name("]", faster));
    // Speed 1 presses nothing; speed 3 presses the key twice before playback begins.
    for (int s = 1; s < speed; ++s) pc::press_key(faster, 0);
    play_pen_file(pen.c_str());
    pc::set_retrace_observer(nullptr, nullptr);
    free_sprite_bank();
    gfx_close();
    pc::power_off();
    return frames;
}

ProgramRun run_inkexport(const std::string& args, int limit_kb) {
    std::string command =
        std::string(INK_BIN_DIR) + "/inkexport " + args + " >out.txt 2>err.txt </dev/null";
    // A limit of 4 KB becomes 8 blocks. With exec the program takes the shell's place, so a signal
    // that ends it shows in the raw status and gives -1 below.
    if (limit_kb > 0) {
        // The shell's ulimit -f counts 512-byte blocks. SIGXFSZ keeps its default, which ends
        // the program: it must take the signal as a failed write itself.
        command = "ulimit -f " + std::to_string(limit_kb * 2) + "; exec " + command;
    }
    int raw = std::system(command.c_str());
    ProgramRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file("out.txt");
    r.err = read_file("err.txt");
    // Removed so that strays() does not report them.
    std::filesystem::remove("out.txt");
    std::filesystem::remove("err.txt");
    return r;
}

std::vector<std::string> strays(const std::vector<std::string>& expected) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        bool known = false;
        for (const std::string& x : expected) known = known || x == name;
        if (!known) found.push_back(name);
    }
    return found;
}
