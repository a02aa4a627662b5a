// The headless host's input script. A parsed script's events come in time order, within the
// limits the format sets, with capture files that are plain names; a script that does not
// parse says which line and changes nothing. A script that parses is then read from its file
// by a freshly booted headless host and played to its end: the close request, the mouse
// buttons and the capture files must be what the events say.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/input.h"
#include "platform/pc.h"
#include "platform/power.h"
#include "platform/script.h"

namespace {

constexpr uint64_t MS = 1000000;
constexpr uint64_t LATEST_NS = (1000ull * 3600 * 24 * 365 + 100) * MS;  // a year, and a click
// Playing is skipped for scripts that would spend most of the run writing PNG files.
constexpr int CAPTURES_PLAYED_MAX = 2;

void check_events(const std::vector<pc::ScriptEvent>& events) {
    uint64_t previous = 0;
    for (const pc::ScriptEvent& e : events) {
        FUZZ_CHECK(e.time_ns >= previous);
        FUZZ_CHECK(e.time_ns <= LATEST_NS);
        previous = e.time_ns;
        switch (e.kind) {
            case pc::ScriptEvent::Kind::move:
                FUZZ_CHECK(e.x >= 0 && e.x <= 100000 && e.y >= 0 && e.y <= 100000);
                break;
            case pc::ScriptEvent::Kind::button:
                FUZZ_CHECK(e.button >= 0 && e.button <= 2);
                break;
            case pc::ScriptEvent::Kind::capture:
                FUZZ_CHECK(!e.file.empty() && e.file != "." && e.file != "..");
                FUZZ_CHECK(e.file.find('/') == std::string::npos);
                FUZZ_CHECK(e.file.find('\0') == std::string::npos);
                break;
            case pc::ScriptEvent::Kind::key:
            case pc::ScriptEvent::Kind::close:
                break;
        }
    }
}

void play(const std::string& text, const std::vector<pc::ScriptEvent>& events,
          const FuzzScratch& scratch) {
    int buttons = 0, pressed = 0, captures = 0;
    bool close = false;
    // Files the captures must make, and those they may make: a picture goes first to the
    // name with ".part" added, which a name near the file system's limit cannot take (the
    // host says so and writes nothing).
    std::set<std::string> required = {"input.txt"}, allowed = required;
    for (const pc::ScriptEvent& e : events) {
        if (e.kind == pc::ScriptEvent::Kind::button) {
            buttons = e.down ? buttons | 1 << e.button : buttons & ~(1 << e.button);
            if (e.down) pressed |= 1 << e.button;
        }
        if (e.kind == pc::ScriptEvent::Kind::close) close = true;
        if (e.kind == pc::ScriptEvent::Kind::capture) {
            ++captures;
            // Events at time 0 come before the mode is set, when there is no picture to write.
            if (e.time_ns == 0) continue;
            allowed.insert(e.file);
            if (e.file.size() + 5 <= NAME_MAX) required.insert(e.file);
        }
    }
    if (captures > CAPTURES_PLAYED_MAX) return;
    write_bytes("input.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());

    pc::Config config;
    config.host = pc::HostKind::headless;
    config.retrace_hz = 0;
    config.idle_timeout_ms = 0;
    config.script = "input.txt";
    config.capture_dir = scratch.path();
    pc::BootFailure failure;
    FUZZ_CHECK(pc::boot(config, failure));  // the script parsed, so the machine starts
    pc::Regs mode;
    mode.eax = 0x13;  // a picture for the captures
    pc::int386(0x10, mode);
    pc::wait_until_ns(events.empty() ? 1 : events.back().time_ns + 1);

    FUZZ_CHECK(pc::close_requested() == close);
    // Nothing read the mouse while the script played: the first read reports every button
    // that went down (a press is seen once even when it was let go before), the next one the
    // buttons still held.
    for (int held : {pressed, buttons}) {
        pc::Regs mouse;
        mouse.eax = 3;
        pc::int386(0x33, mouse);
        FUZZ_CHECK(pc::lo16(mouse.ebx) == held);
        FUZZ_CHECK(pc::lo16(mouse.ecx) <= 639 && pc::lo16(mouse.edx) <= 199);
    }
    std::vector<std::string> made = files_in();
    for (const std::string& name : required)
        FUZZ_CHECK(std::binary_search(made.begin(), made.end(), name));
    for (const std::string& name : made) FUZZ_CHECK(allowed.count(name) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<pc::ScriptEvent> events(1);
    events[0].file = "untouched";
    std::string error = "not set";
    if (!pc::parse_script(text, events, error)) {
        size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
        size_t line = 0;
        FUZZ_CHECK(std::sscanf(error.c_str(), "line %zu: ", &line) == 1);
        FUZZ_CHECK(line >= 1 && line <= lines);
        FUZZ_CHECK(events.size() == 1 && events[0].file == "untouched");
        return 0;
    }
    FUZZ_CHECK(error.empty());
    check_events(events);
    play(text, events, scratch);
    return 0;
}
