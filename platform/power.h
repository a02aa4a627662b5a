// Powering the virtual PC on with a configuration, and off: for the programs' start-up, tests
// and tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

enum class HostKind { window, headless, web };

struct VideoMode {
    uint16_t number = 0;
    uint16_t width = 0, height = 0;
    bool hardware_supported = true;  // ModeAttributes bit 0
};

enum class VbeInfoAnswer { ok, fails, wrong_signature };

struct CardConfig {
    bool vbe = true;                                // false: INT 10h 4Fxxh are unknown functions
    VbeInfoAnswer info_answer = VbeInfoAnswer::ok;  // how 4F00h answers
    int granularity_kb = 64;                        // WinGranularity as reported (any value)
    std::vector<VideoMode> modes = {
        {0x100, 640, 400, true}, {0x101, 640, 480, true}, {0x103, 800, 600, true}};
    uint32_t vram_bytes = 1u << 20;
};

// The machine's retraces a second unless configured otherwise.
constexpr int RETRACE_HZ = 60;

struct Config {
    HostKind host = HostKind::headless;
    CardConfig card;
    bool mouse_driver = true;
    int retrace_hz = RETRACE_HZ;  // 0: no pacing, the retrace bit toggles at every read
    int scale = 0;                // window host: integer scale, 0 = largest that fits
    std::string script;           // headless host: path of the input script ("" = none)
    std::string script_text;      // headless host: the script itself, used when set
    std::string capture_dir;      // headless host: where `capture` events write PNG files
    std::string last_frame;       // PNG of the picture a graphics mode showed, at each mode change
    int idle_timeout_ms = 60000;  // headless: close request this long after the last event
    std::string canvas;           // web host: CSS selector of the page's canvas
};

// Reads the settings from the environment (INK_HOST, INK_SCALE, INK_RETRACE_HZ, INK_SCRIPT,
// INK_CAPTURE_DIR, INK_LAST_FRAME, INK_IDLE_TIMEOUT_MS, INK_VBE, INK_MOUSE, INK_CANVAS). A setting
// that cannot be read is reported on standard error and the program ends with status 2.
Config config_from_env();

// Why a machine could not be powered on: one line, and the exit status a program ends with.
struct BootFailure {
    int status = 0;      // 1: no memory or no host; 2: its input script cannot be read
    std::string reason;  // "no window can be opened: ...; set INK_HOST=headless to ..."
};

// Powers the machine on afresh with `config`; a machine that was running is switched off first.
// False when it cannot be, with the reason in `failure`; the machine is then off. The first
// bus call on a machine that was never powered on boots it from the environment, and a
// failure then ends the program with the reason on standard error.
bool boot(const Config& config, BootFailure& failure);
// Boots as boot() does; a failure ends the program, its reason on standard error in one line.
void boot_or_exit(const Config& config);
// Switches the machine off: the host closes its window. The last frame is not written here but
// at each mode change, from the picture the old mode showed.
void power_off();
bool running();

}  // namespace pc
