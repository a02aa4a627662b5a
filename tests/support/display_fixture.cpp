#include "support/display_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx/display/screen.h"
#include "platform/pc.h"
#include "platform/power.h"

void MachineTest::SetUp() {
    config_ = pc::Config{};
    config_.host = pc::HostKind::headless;
    config_.idle_timeout_ms = 0;  // tests end machines themselves
    pc::BootFailure failure;
    ASSERT_TRUE(pc::boot(config_, failure)) << failure.reason;
}

void MachineTest::TearDown() {
    pc::power_off();
}

void MachineTest::reboot(const pc::Config& config) {
    config_ = config;
    pc::BootFailure failure;
    ASSERT_TRUE(pc::boot(config_, failure)) << failure.reason;
}

void DisplayTest::SetUp() {
    MachineTest::SetUp();
    // The fonts are the ones the build made, found beside the test program.
    ASSERT_EQ(gfx_open(mode_), 0);
}

void DisplayTest::TearDown() {
    gfx_close();
    MachineTest::TearDown();
}

ScratchDir::ScratchDir() {
    char pattern[] = "/tmp/inkcraft-test-XXXXXX";
    char* made = mkdtemp(pattern);
    if (made) path_ = made;
    previous_ = std::filesystem::current_path().string();
    if (!path_.empty() && chdir(path_.c_str()) != 0) path_.clear();
}

ScratchDir::~ScratchDir() {
    if (chdir(previous_.c_str()) != 0) {
        // The previous directory vanished; stay where we are.
    }
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

uint16_t set_window_position(uint16_t position) {
    pc::Regs r;
    r.eax = 0x4F05;
    r.ebx = 0;
    r.edx = position;
    pc::int386(0x10, r);
    return uint16_t(r.eax);
}
