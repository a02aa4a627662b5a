// Command-line parsing for inkexport.
#include "apps/inkexport/options.h"

#include <cstring>
#include <vector>

#include "apps/inkexport/gif_writer.h"

namespace {

constexpr double HOLD_MAX_S = 3600;
constexpr double IDLE_LIMIT_MAX_S = 3600;

bool parse_int(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace

const char* usage_text() {
    return "usage: inkexport [options] FILE.pen OUT.gif\n"
           "\n"
           "Replays a pen recording as the player shows it and writes every frame into an\n"
           "animated GIF, in the recording's own 256 colours.\n"
           "\n"
           "options:\n"
           "  --speed N             replay speed, 1 to 3 samples per frame (default 1)\n"
           "  --idle-limit SECONDS  shorten pauses longer than this to it (default: keep them)\n"
           "  --hold SECONDS        how long the finished picture stays (default 3)\n"
           "  --min-delay SECONDS   merge frames so none is shorter than this (default 0.02:\n"
           "                        browsers and players slow down shorter frames); 0 keeps\n"
           "                        every presented frame\n"
           "  --loop                play the GIF over and over (the default)\n"
           "  --once                play it once and stop on the finished picture\n"
           "  --scale N             enlarge every pixel N times, 1 to 16 (default 1)\n"
           "  --png FILE            also write the finished picture as a PNG\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "SECONDS may have a fraction, as in 0.5. At speed 1 a frame is 1/60 s.\n";
}

bool parse_seconds(const std::string& text, double max_s, uint64_t& ns) {
    uint64_t whole = 0, fraction_ns = 0, scale = 100000000;
    bool digits = false, point = false, round_up = false, rounded = false;
    for (char c : text) {
        if (c == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        digits = true;
        if (!point) {
            whole = whole * 10 + uint64_t(c - '0');
            if (whole > uint64_t(max_s)) return false;
        } else if (scale > 0) {
            fraction_ns += uint64_t(c - '0') * scale;
            scale /= 10;
        } else if (!rounded) {
            round_up = c >= '5';  // the tenth digit decides the nanosecond
            rounded = true;
        }
    }
    if (!digits) return false;
    uint64_t total = whole * 1000000000 + fraction_ns + (round_up ? 1 : 0);
    if (double(total) > max_s * 1e9) return false;
    ns = total;
    return true;
}

OptionsResult parse_options(int argc, const char* const* argv, ExportOptions& options,
                            std::string& error) {
    std::vector<std::string> names;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options_done || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (arg.size() > 1 && arg[0] == '-' && !options_done) {
                error = "unknown option " + arg;
                return OptionsResult::error;
            }
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        std::string name = arg, value;
        bool has_value = false;
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        if (name == "--help" || name == "--version" || name == "--loop" || name == "--once") {
            if (has_value) {
                error = name + " takes no value";
                return OptionsResult::error;
            }
            if (name == "--help") return OptionsResult::help;
            if (name == "--version") return OptionsResult::version;
            options.loop = name == "--loop";
            continue;
        }
        if (name != "--speed" && name != "--idle-limit" && name != "--hold" && name != "--scale" &&
            name != "--png" && name != "--min-delay") {
            error = "unknown option " + name;
            return OptionsResult::error;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return OptionsResult::error;
            }
            value = argv[++i];
        }
        if (name == "--speed") {
            if (!parse_int(value, 1, 3, options.speed)) {
                error = "--speed must be 1, 2 or 3, not '" + value + "'";
                return OptionsResult::error;
            }
        } else if (name == "--scale") {
            if (!parse_int(value, 1, GIF_SCALE_MAX, options.scale)) {
                error = "--scale must be a whole number from 1 to " +
                        std::to_string(GIF_SCALE_MAX) + ", not '" + value + "'";
                return OptionsResult::error;
            }
        } else if (name == "--hold") {
            if (!parse_seconds(value, HOLD_MAX_S, options.hold_ns)) {
                error = "--hold must be a number of seconds from 0 to 3600, not '" + value + "'";
                return OptionsResult::error;
            }
        } else if (name == "--idle-limit") {
            uint64_t ns = 0;
            if (!parse_seconds(value, IDLE_LIMIT_MAX_S, ns) || ns == 0) {
                error = "--idle-limit must be a number of seconds above 0 and up to 3600, not '" +
                        value + "'";
                return OptionsResult::error;
            }
            options.idle_limit_ns = ns;
        } else if (name == "--min-delay") {
            uint64_t ns = 0;
            if (!parse_seconds(value, 1.0, ns)) {
                error = "--min-delay must be a number of seconds from 0 to 1, not '" + value + "'";
                return OptionsResult::error;
            }
            options.min_delay_cs = int((ns + 5000000) / 10000000);
        } else {
            if (value.empty()) {
                error = "--png needs a file name";
                return OptionsResult::error;
            }
            options.png = value;
        }
    }
    if (names.size() != 2) {
        error = names.size() < 2 ? "expected a pen recording and a GIF to write"
                                 : "too many arguments: expected FILE.pen OUT.gif";
        return OptionsResult::error;
    }
    options.input = names[0];
    options.output = names[1];
    if (options.input.empty() || options.output.empty()) {
        error = "a file name is empty";
        return OptionsResult::error;
    }
    return OptionsResult::run;
}
