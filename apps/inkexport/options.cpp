// Command-line parsing for inkexport.
#include "apps/inkexport/options.h"

#include <cstring>
#include <vector>

#include "apps/inkexport/gif_writer.h"
#include "apps/inkexport/video_writer.h"
#include "apps/pen/pen.h"

namespace {

// Upper limits in seconds for --hold and --idle-limit, passed to parse_seconds as its max_s. The
// error messages in parse_options spell out 3600 as plain text, so a change here has to be made
// there too.
constexpr double HOLD_MAX_S = 3600;
constexpr double IDLE_LIMIT_MAX_S = 3600;

// Reads plain decimal digits only: a sign, a space or a decimal point is refused, while leading
// zeros pass. On failure value keeps what it held, so callers can hand in an option field directly
// and its default survives.
bool parse_int(const std::string& text, int low, int high, int& value) {
    // Six digits reach at most 999999, so v cannot overflow an int in the loop below, whatever the
    // length of the argument.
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

// Compares without regard to ASCII case, so OUT.GIF matches ".gif". Only the name's letters are
// lowered, so the ending passed in must already be lower case.
bool ends_with(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

// Unlike the extension check, this is case-sensitive: --format GIF is refused although OUT.GIF is
// accepted. An unknown name leaves format as it was.
bool format_named(const std::string& name, OutputFormat& format) {
    if (name == "gif")
        format = OutputFormat::gif;
    else if (name == "mp4")
        format = OutputFormat::mp4;
    else if (name == "webm")
        format = OutputFormat::webm;
    else
        return false;
    return true;
}

}  // namespace

// The ranges and defaults in this text are typed in by hand, so changing a limit or a default
// elsewhere means changing it here as well.
const char* usage_text() {
    return "usage: inkexport [options] FILE.pen OUT.gif   (or OUT.mp4, OUT.webm)\n"
           "\n"
           "Replays a pen recording as the player shows it and writes every frame into an\n"
           "animated GIF, in the recording's own 256 colours, or into a video: MP4 (H.264) or\n"
           "WebM (VP9), each frame at the 1/60 s retrace that showed it.\n"
           "\n"
           "options:\n"
           "  --format FORMAT       gif, mp4 or webm (default: by the extension of OUT)\n"
           "  --speed N             replay speed, 1 to 3 samples per frame (default 1)\n"
           "  --idle-limit SECONDS  shorten pauses longer than this to it (default: keep them)\n"
           "  --hold SECONDS        how long the finished picture stays (default 3)\n"
           "  --min-delay SECONDS   merge frames so none is shorter than this (default 0.02:\n"
           "                        browsers and players slow down shorter frames); 0 keeps\n"
           "                        every presented frame\n"
           "  --loop                play the GIF over and over (the default)\n"
           "  --once                play it once and stop on the finished picture\n"
           "  --scale N             enlarge every pixel N times, 1 to 16, for a video 1 to 4\n"
           "                        (default 1)\n"
           "  --png FILE            also write the finished picture as a PNG\n"
           "  --crf N               video quality, lower is better: 0 to 51 for MP4 (default 20),\n"
           "                        0 to 63 for WebM (default 30)\n"
           "  --lossless            video with every pixel's exact colour (larger files)\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "SECONDS may have a fraction, as in 0.5. At speed 1 a frame is 1/60 s.\n"
           "--loop, --once and --min-delay are for GIFs; --crf and --lossless for videos.\n"
           "Exit status: 0 done, 1 the recording cannot be read or the output cannot be\n"
           "written (nothing is left half-written), 2 bad arguments, 130 interrupted.\n";
}

// Works in integers, so a decimal fraction reaches its nanosecond count without floating-point
// error: "0.5" gives 5 × 100000000 = 500000000. Both "5." and ".5" are accepted, but an empty text
// or a lone point is not. ns is written only on success.
bool parse_seconds(const std::string& text, double max_s, uint64_t& ns) {
    // scale is what the next fraction digit is worth in nanoseconds, starting at a tenth of a
    // second. After nine digits the division brings it to 0, which marks the end of the digits
    // that count.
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
            // Checked at every digit rather than at the end, so whole stays small and neither the
            // next multiplication by 10 nor the conversion to nanoseconds can overflow.
            if (whole > uint64_t(max_s)) return false;
        } else if (scale > 0) {
            fraction_ns += uint64_t(c - '0') * scale;
            scale /= 10;
        } else if (!rounded) {
            // Digits after the tenth are still checked to be digits but change nothing. For
            // example "0.0166666667" gives 16666666 from nine digits, and the tenth, 7, rounds it
            // up to 16666667.
            round_up = c >= '5';  // the tenth digit decides the nanosecond
            rounded = true;
        }
    }
    if (!digits) return false;
    uint64_t total = whole * 1000000000 + fraction_ns + (round_up ? 1 : 0);
    // The check inside the loop sees whole seconds only; this one catches a fraction past the
    // limit, such as 3600.5 with a limit of 3600.
    if (double(total) > max_s * 1e9) return false;
    ns = total;
    return true;
}

namespace {

// The output's format, and the options that mean nothing for it.
OptionsResult check_format(ExportOptions& options, const std::string& format_given,
                           const std::string& gif_only, const std::string& video_only,
                           std::string& error) {
    // Runs once all arguments are read, because the options may come before the output name that
    // decides the format. gif_only and video_only hold the first option given of each kind, or are
    // empty, and serve both as the test and as the name in the message.
    const std::string& out = options.output;
    // An explicit --format wins over the extension, and parse_options has then already stored it
    // in options.format.
    if (format_given.empty()) {
        if (ends_with(out, ".gif")) {
            options.format = OutputFormat::gif;
        } else if (ends_with(out, ".mp4")) {
            options.format = OutputFormat::mp4;
        } else if (ends_with(out, ".webm")) {
            options.format = OutputFormat::webm;
        } else {
            error = "cannot tell the format of " + out +
                    ": name it .gif, .mp4 or .webm, or give --format";
            return OptionsResult::error;
        }
    }
    if (options.format == OutputFormat::gif) {
        if (!video_only.empty()) {
            error = video_only + " is for videos (MP4, WebM), not for a GIF";
            return OptionsResult::error;
        }
        return OptionsResult::run;
    }
    const VideoFormat video =
        options.format == OutputFormat::mp4 ? VideoFormat::mp4 : VideoFormat::webm;
    if (!gif_only.empty()) {
        error = gif_only + " is for GIFs, not for " + video_format_name(video) +
                (gif_only == "--min-delay" ? ": a video keeps every frame's own time"
                                           : ": a video player decides about looping");
        return OptionsResult::error;
    }
    // parse_options accepted any scale a GIF may have, so the video limit is applied here.
    if (options.timeline.scale > VIDEO_SCALE_MAX) {
        error = "--scale for a video is 1 to " + std::to_string(VIDEO_SCALE_MAX) +
                ": larger frames are beyond what players decode";
        return OptionsResult::error;
    }
    // Likewise, --crf was only checked against the WebM maximum. By the ranges in the usage text,
    // 60 passes that check but is refused here for an MP4.
    if (options.crf > video_crf_max(video)) {
        error = "--crf must be from 0 to " + std::to_string(video_crf_max(video)) + " for " +
                video_format_name(video) + ", not " + std::to_string(options.crf);
        return OptionsResult::error;
    }
    // A parsed --crf is never negative, so a value of 0 or more is taken to mean that one was
    // given.
    if (options.lossless && options.crf >= 0) {
        error = "--crf and --lossless do not go together: lossless has no quality to choose";
        return OptionsResult::error;
    }
    return OptionsResult::run;
}

}  // namespace

// Fills options as it goes and stops at the first problem, so after an error some fields may
// already be changed; main uses them only when the result is run. When an option is repeated, the
// last value stands.
OptionsResult parse_options(int argc, const char* const* argv, ExportOptions& options,
                            std::string& error) {
    std::vector<std::string> names;
    bool options_done = false;
    std::string format_given, gif_only, video_only;  // the first option of each kind given
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // File names go this way, and so does everything after a bare "--". A lone "-" counts as a
        // name, while "-x" is an unknown option because only long options exist. An empty argument
        // also lands here and is refused at the end.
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
        // Only the first "=" splits, so --png=a=b.png keeps "a=b.png" as its value.
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        if (name == "--help" || name == "--version" || name == "--loop" || name == "--once" ||
            name == "--lossless") {
            if (has_value) {
                error = name + " takes no value";
                return OptionsResult::error;
            }
            // Help and version return at once, so later arguments and missing file names do not
            // matter; an error in an earlier argument is still reported first.
            if (name == "--help") return OptionsResult::help;
            if (name == "--version") return OptionsResult::version;
            if (name == "--lossless") {
                options.lossless = true;
                if (video_only.empty()) video_only = name;
                continue;
            }
            options.loop = name == "--loop";
            if (gif_only.empty()) gif_only = name;
            continue;
        }
        if (name == "--min-delay" && gif_only.empty()) gif_only = name;
        if (name == "--crf" && video_only.empty()) video_only = name;
        // Unknown names are refused before a value is fetched, so the message names the option
        // instead of asking for its value.
        if (name != "--speed" && name != "--idle-limit" && name != "--hold" && name != "--scale" &&
            name != "--png" && name != "--min-delay" && name != "--format" && name != "--crf") {
            error = "unknown option " + name;
            return OptionsResult::error;
        }
        // The next argument is taken as the value even if it begins with "--". An empty value, as
        // in "--scale=", counts as given and takes nothing from the next argument.
        if (!has_value) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return OptionsResult::error;
            }
            value = argv[++i];
        }
        if (name == "--speed") {
            if (!parse_int(value, 1, PLAYBACK_SPEED_MAX, options.speed)) {
                error = "--speed must be 1, 2 or 3, not '" + value + "'";
                return OptionsResult::error;
            }
        } else if (name == "--scale") {
            if (!parse_int(value, 1, GIF_SCALE_MAX, options.timeline.scale)) {
                error = "--scale must be a whole number from 1 to " +
                        std::to_string(GIF_SCALE_MAX) + ", not '" + value + "'";
                return OptionsResult::error;
            }
        } else if (name == "--hold") {
            if (!parse_seconds(value, HOLD_MAX_S, options.timeline.hold_ns)) {
                error = "--hold must be a number of seconds from 0 to 3600, not '" + value + "'";
                return OptionsResult::error;
            }
        } else if (name == "--idle-limit") {
            uint64_t ns = 0;
            // parse_seconds accepts zero, so it is ruled out here; a value that rounds to zero
            // nanoseconds, such as 0.0000000001, is refused too.
            if (!parse_seconds(value, IDLE_LIMIT_MAX_S, ns) || ns == 0) {
                error = "--idle-limit must be a number of seconds above 0 and up to 3600, not '" +
                        value + "'";
                return OptionsResult::error;
            }
            options.timeline.idle_limit_ns = ns;
        } else if (name == "--min-delay") {
            uint64_t ns = 0;
            if (!parse_seconds(value, 1.0, ns)) {
                error = "--min-delay must be a number of seconds from 0 to 1, not '" + value + "'";
                return OptionsResult::error;
            }
            // Rounds to the nearest hundredth of a second: 0.016 gives (16000000 + 5000000) /
            // 10000000 = 2. Anything under 0.005 becomes 0, which makes the GIF writer keep every
            // frame. The limit of one second keeps the result at 100 or less.
            options.min_delay_cs = int((ns + 5000000) / 10000000);
        } else if (name == "--format") {
            if (!format_named(value, options.format)) {
                error = "--format must be gif, mp4 or webm, not '" + value + "'";
                return OptionsResult::error;
            }
            // Never empty at this point, since format_named refuses an empty name, so check_format
            // can read an empty string as "no --format".
            format_given = value;
        } else if (name == "--crf") {
            if (!parse_int(value, 0, video_crf_max(VideoFormat::webm), options.crf)) {
                error = "--crf must be a whole number from 0 to 63, not '" + value + "'";
                return OptionsResult::error;
            }
        } else {
            if (value.empty()) {
                error = "--png needs a file name";
                return OptionsResult::error;
            }
            options.png = value;
        }
    }
    if (names.size() != 2) {
        error = names.size() < 2 ? "expected a pen recording and a GIF or video to write"
                                 : "too many arguments: expected FILE.pen and one output";
        return OptionsResult::error;
    }
    options.input = names[0];
    options.output = names[1];
    if (options.input.empty() || options.output.empty()) {
        error = "a file name is empty";
        return OptionsResult::error;
    }
    return check_format(options, format_given, gif_only, video_only, error);
}
