#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gfx/display/screen.h"
#include "platform/pc.h"
#include "platform/power.h"

namespace {

// base/ holds only up/, up/ holds only run/, the working directory of one input.
std::string base_dir;
std::string up_dir;
std::string run_dir;
// Where the fuzzer was started; its corpus and artifact paths may be relative to it.
std::string home_dir;

void remove_base() {
    if (base_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(base_dir, ec);
}

// Scratch directories of runs that ended without cleaning up (killed, or stopped at a
// finding), named after their process, which no longer exists.
void remove_stale(const std::string& root) {
    const std::string prefix = "inkcraft-fuzz-";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(e.path(), ec);
    }
}

void make_base() {
    if (!base_dir.empty()) return;
    // tmpfs keeps the many small writes of a fuzzing run off the disk.
    const char* root = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    remove_stale(root);
    std::string pattern =
        std::string(root) + "/inkcraft-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) fuzz_fail(__FILE__, __LINE__, "cannot make a scratch directory");
    base_dir = pattern;
    home_dir = std::filesystem::current_path().string();
    up_dir = base_dir + "/up";
    run_dir = up_dir + "/run";
    if (mkdir(up_dir.c_str(), 0700) != 0) fuzz_fail(__FILE__, __LINE__, "cannot make up/");
    std::atexit(remove_base);
}

}  // namespace

void fuzz_fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "\n%s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

void fuzz_boot(bool display) {
    pc::Config config;
    config.host = pc::HostKind::headless;
    config.retrace_hz = 0;
    config.idle_timeout_ms = 0;
    pc::boot_or_exit(config);
    // The machine takes SIGINT and SIGTERM as a close request; the fuzzer needs them back to
    // stop (it installs its own handlers only over the default ones).
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (display && gfx_open(0x101) != 0) fuzz_fail(__FILE__, __LINE__, "gfx_open(101h) failed");
    make_base();
}

FuzzScratch::FuzzScratch() {
    make_base();
    if (mkdir(run_dir.c_str(), 0700) != 0 || chdir(run_dir.c_str()) != 0)
        fuzz_fail(__FILE__, __LINE__, "cannot enter a fresh scratch directory");
}

FuzzScratch::~FuzzScratch() {
    if (chdir(home_dir.c_str()) != 0) fuzz_fail(__FILE__, __LINE__, "cannot leave the scratch");
    std::error_code ec;
    std::filesystem::remove_all(run_dir, ec);
    if (ec) fuzz_fail(__FILE__, __LINE__, "cannot remove the scratch directory");
    std::vector<std::string> above, beside;
    for (const auto& e : std::filesystem::directory_iterator(base_dir))
        above.push_back(e.path().filename().string());
    for (const auto& e : std::filesystem::directory_iterator(up_dir))
        beside.push_back(e.path().filename().string());
    if (above != std::vector<std::string>{"up"} || !beside.empty())
        fuzz_fail(__FILE__, __LINE__, "a file was made outside the scratch directory");
}

const std::string& FuzzScratch::path() const {
    return run_dir;
}

void write_bytes(const std::string& name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    bool ok = f && (size == 0 || std::fwrite(data, 1, size, f) == size);
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) fuzz_fail(__FILE__, __LINE__, ("cannot write " + name).c_str());
}

void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    write_bytes(name, bytes.data(), bytes.size());
}

std::vector<uint8_t> read_bytes(const std::string& name, bool* exists) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (exists) *exists = f != nullptr;
    if (!f) return bytes;
    uint8_t block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(f);
    return bytes;
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!e.is_regular_file() || e.is_symlink())
            fuzz_fail(__FILE__, __LINE__, ("not a regular file: " + e.path().string()).c_str());
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t get_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

std::vector<uint8_t> read_dac() {
    std::vector<uint8_t> dac(768);
    pc::outp(0x3C7, 0);
    for (uint8_t& v : dac) v = pc::inp(0x3C9);
    return dac;
}
