// inkexport's options, one table, and everything made from it.
#include "apps/inkexport/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "apps/inkexport/gif_writer.h"
#include "apps/inkexport/video_writer.h"
#include "apps/pen/pen.h"

namespace {

// The limits are doubles because the table keeps low and high as fractional numbers for whole and
// timed options alike, and the range checks compare against them as doubles.
constexpr double HOLD_MAX_S = 3600;
constexpr double IDLE_LIMIT_MAX_S = 3600;
constexpr double MIN_DELAY_MAX_S = 1;
constexpr double LENGTH_MIN_S = 0.1;
constexpr double LENGTH_MAX_S = 3600;
constexpr double RESULT_FIRST_MAX_S = 3600;
// The background index is narrowed to uint8_t when it is applied, so this limit is what keeps the
// cast from wrapping.
constexpr double PALETTE_INDEX_MAX = 255;
constexpr double NS = 1e9;
// Six digits, the longest text parse_int accepts. A larger limit here would have no effect unless
// parse_int's length check grew with it.
constexpr int WHOLE_MAX = 999999;  // what a whole number is read up to before its limits

// The output formats: the name --format takes, the name messages use, the ending of a file.
struct FormatName {
    OutputFormat format;
    const char* name;
    const char* shown;
    const char* ending;
};
// The rows must stand in the order of the enum's values, because FORMATS and each option's high
// are indexed by int(format). Names and endings must be lower case: same_ignoring_case lowers just
// the user's text.
constexpr FormatName FORMATS[OUTPUT_FORMATS] = {
    {OutputFormat::gif, "gif", "a GIF", ".gif"},
    {OutputFormat::mp4, "mp4", "MP4", ".mp4"},
    {OutputFormat::webm, "webm", "WebM", ".webm"},
};

// Changes ASCII letters alone and does not depend on the locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// b must already be lower case; an upper-case letter in it would never match.
bool same_ignoring_case(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != b[i]) return false;
    }
    return true;
}

bool ends_with(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    // The length test comes first because name.size() - n would wrap around for a name shorter
    // than the ending, and substr would throw. With "OUT.GIF" and ".gif" the last four characters
    // are compared, ignoring case.
    return name.size() >= n && same_ignoring_case(name.substr(name.size() - n), ending);
}

// "gif, mp4 or webm", "GIF, MP4 or WebM" and the like: the formats' `field`, each after `before`.
std::string formats_listed(const char* FormatName::*field, const char* before = "") {
    std::string text;
    for (int f = 0; f < OUTPUT_FORMATS; ++f) {
        // The separator goes before each item, chosen by its position: nothing before the first, "
        // or " before the last, a comma before those between.
        text += (f == 0                    ? ""
                 : f + 1 == OUTPUT_FORMATS ? " or "
                                           : ", ") +
                std::string(before) + FORMATS[f].*field;
    }
    return text;
}

// This text is also what ratio_named compares the user's input with, so changing its form changes
// what --frame accepts.
std::string ratio_text(const FrameRatio& r) {
    return std::to_string(r.across) + ":" + std::to_string(r.down);
}

// "1:1, 9:16, 16:9 or 4:3".
std::string ratios_listed() {
    std::string text;
    const size_t n = std::size(FRAME_RATIOS);
    for (size_t i = 0; i < n; ++i) {
        text += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + ratio_text(FRAME_RATIOS[i]);
    }
    return text;
}

// The ratio `text` names; false when it names none.
bool ratio_named(const std::string& text, FrameRatio& ratio) {
    for (const FrameRatio& r : FRAME_RATIOS) {
        // The match is on exact text, not on the proportion: "9:16" is found, but "18:32" or
        // "09:16" is not. The caller's ratio stays untouched when nothing matches.
        if (text == ratio_text(r)) {
            ratio = r;
            return true;
        }
    }
    return false;
}

bool used_for(const ExportOption& o, OutputFormat format) {
    // The second half compares two yes-or-no answers: a GIF option fits when the format is GIF,
    // and a video option, whose left side is false, fits when the format is not.
    return o.use == OptionUse::any || (o.use == OptionUse::gif) == (format == OutputFormat::gif);
}

// Reads plain decimal digits only, so signs, spaces and points are refused, while leading zeros
// pass ("007" is 7). The value is written only on success.
bool parse_int(const std::string& text, int low, int high, int& value) {
    // At most six digits keeps v at 999999 or below, so the multiplication in the loop cannot
    // overflow an int.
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

// A number as --help writes it: 3, 0.02.
std::string number_text(double v) {
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, which is enough to write whole
    // numbers up to 999999 without an exponent.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Whether the values `o` takes for `format` are few enough to name each: "1, 2 or 3".
bool values_named(const ExportOption& o, OutputFormat format) {
    // A difference of 2 means three values at most. An option that excludes its low end is left
    // out because the listing starts at low itself.
    return o.value == OptionValue::whole && !o.above_low && o.high[int(format)] - o.low <= 2;
}

// The values `o` takes for `format`: "from 1 to 16", "above 0 and up to 3600", "1, 2 or 3".
std::string range_text(const ExportOption& o, OutputFormat format) {
    const double low = o.low, high = o.high[int(format)];
    if (values_named(o, format)) {
        std::string listed;
        // Counting in a double is exact here, since the values are whole numbers, so v == high is
        // reliably true on the last turn. With low 1 and high 3 this gives "1, 2 or 3".
        for (double v = low; v <= high; ++v) {
            listed += (v == low ? "" : v == high ? " or " : ", ") + number_text(v);
        }
        return listed;
    }
    return (o.above_low ? "above " + number_text(low) + " and up to "
                        : "from " + number_text(low) + " to ") +
           number_text(high);
}

// The formats `o` is used for, in groups of the same limits: "" after the one group of an
// option the same for all of them, else each group's " for MP4", " for a video".
struct LimitGroup {
    // Stands for the whole group: range_text and default_text are asked about this format, and the
    // other members share its highest value.
    OutputFormat first;
    std::string formats;
};
std::vector<LimitGroup> limit_groups(const ExportOption& o) {
    std::vector<LimitGroup> groups;
    // Runs parallel to groups: members[g] holds the formats of groups[g]. There can be no more
    // groups than formats, so the array is large enough.
    std::vector<OutputFormat> members[OUTPUT_FORMATS];
    for (const FormatName& f : FORMATS) {
        if (!used_for(o, f.format)) continue;
        bool placed = false;
        for (size_t g = 0; g < groups.size() && !placed; ++g) {
            // Only the highest value is compared, because an option has a single low for all
            // formats. Formats with equal limits share a group even if their defaults differ.
            if (o.high[int(groups[g].first)] == o.high[int(f.format)]) {
                members[g].push_back(f.format);
                placed = true;
            }
        }
        if (!placed) {
            members[groups.size()].push_back(f.format);
            groups.push_back({f.format, ""});
        }
    }
    // A lone group keeps its empty text, also when the option is for GIFs alone, so its limits are
    // printed without naming a format.
    if (groups.size() == 1) return groups;
    for (size_t g = 0; g < groups.size(); ++g) {
        // Groups are filled in the order of FORMATS, so a pair that starts with MP4 can only be
        // MP4 and WebM. Other groups are named after their first format.
        const bool videos = members[g].size() == 2 && members[g][0] == OutputFormat::mp4;
        groups[g].formats =
            videos ? " for a video" : std::string(" for ") + FORMATS[int(groups[g].first)].shown;
    }
    return groups;
}

// What a value must be, for the message of a wrong one: "a whole number from 1 to 16 for a GIF,
// from 1 to 4 for a video".
std::string limits_text(const ExportOption& o) {
    const std::vector<LimitGroup> groups = limit_groups(o);
    // The lead words are dropped only when one group's values are all listed, giving "must be 1, 2
    // or 3". With several groups the words stay in front and cover each range.
    const bool named = groups.size() == 1 && values_named(o, groups[0].first);
    std::string text = named                           ? ""
                       : o.value == OptionValue::whole ? "a whole number "
                                                       : "a number of seconds ";
    for (size_t g = 0; g < groups.size(); ++g) {
        text += (g == 0 ? "" : ", ") + range_text(o, groups[g].first) + groups[g].formats;
    }
    return text;
}

// The default of `o` as --help says it, for `format`.
std::string default_text(const ExportOption& o, OutputFormat format) {
    // The default is read from a freshly made ExportOptions, so the help follows the struct's own
    // initial values and needs no second copy of them. An option without a shown function has no
    // default to print.
    const std::string shown = o.shown ? o.shown(ExportOptions{}, format) : "";
    // An empty text means there is nothing to say. --loop and --once use this so that only the one
    // in force by default is marked.
    if (shown.empty()) return "";
    // A switch has no value to report, and its shown text is already a phrase: "(the default)",
    // not "(default: the default)".
    if (o.value == OptionValue::none) return " (" + shown + ")";
    // The first character decides the punctuation: a number gives "(default 20)", words give
    // "(default: none)".
    return shown[0] >= '0' && shown[0] <= '9' ? " (default " + shown + ")"
                                              : " (default: " + shown + ")";
}

// The help of `o` with its limits and default: "..., 0 to 51 for MP4 (default 20), 0 to 63 for
// WebM (default 30)".
std::string help_text(const ExportOption& o) {
    std::string text = o.value == OptionValue::format ? formats_listed(&FormatName::name) : "";
    text += o.help;
    if (o.value == OptionValue::ratio) text += " " + ratios_listed();
    const bool numbers = o.value == OptionValue::whole || o.value == OptionValue::seconds;
    if (numbers) {
        const std::vector<LimitGroup> groups = limit_groups(o);
        // When the groups agree, the default is printed once after all the limits; otherwise each
        // group's default follows its own limits. groups[0] exists because each kind of use fits
        // at least one format.
        bool same_default = true;
        for (const LimitGroup& g : groups) {
            same_default =
                same_default && default_text(o, g.first) == default_text(o, groups[0].first);
        }
        for (size_t g = 0; g < groups.size(); ++g) {
            text += (g == 0 ? ": " : ", ") + range_text(o, groups[g].first) + groups[g].formats;
            if (!same_default) text += default_text(o, groups[g].first);
        }
        if (same_default) text += default_text(o, groups[0].first);
    } else {
        // Options without number limits are asked for the first format's default, as their help
        // has no place to tell formats apart.
        text += default_text(o, FORMATS[0].format);
    }
    // Comes after the limits and the default, so the text in more has to bring its own
    // punctuation, as --min-delay's does with its semicolon.
    text += o.more;
    return text;
}

std::string seconds_text(uint64_t ns) {
    return number_text(double(ns) / NS);
}

// One entry drives the reading, the checks, the help and the JSON, and the order here is the order
// of the last two. Names must be unique, since option_named returns the first match. An apply
// function runs only after its value has passed read_value and fits_format. --min-delay rounds to
// the nearest hundredth there: 0.015 s is 15000000 ns, plus 5000000 and divided by 10000000 gives
// 2.
const std::vector<ExportOption> TABLE = {
    {.name = "--format",
     .value_name = "FORMAT",
     .value = OptionValue::format,
     .apply = [](ExportOptions&, const OptionSetting&) {},
     .shown = [](const ExportOptions&,
                 OutputFormat) { return std::string("by the extension of OUT"); }},
    {.name = "--speed",
     .value_name = "N",
     .value = OptionValue::whole,
     .page = "speed",
     .low = 1,
     .high = {PLAYBACK_SPEED_MAX, PLAYBACK_SPEED_MAX, PLAYBACK_SPEED_MAX},
     .help = "replay speed in samples per frame, as ] sets it",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.speed = v.whole; },
     .shown = [](const ExportOptions& o, OutputFormat) { return std::to_string(o.speed); }},
    {.name = "--idle-limit",
     .value_name = "SECONDS",
     .value = OptionValue::seconds,
     .page = "idleLimit",
     .above_low = true,
     .high = {IDLE_LIMIT_MAX_S, IDLE_LIMIT_MAX_S, IDLE_LIMIT_MAX_S},
     .help = "shorten pauses longer than this to it",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.timeline.idle_limit_ns = v.ns; },
     .shown =
         [](const ExportOptions& o, OutputFormat) {
             // Zero means pauses are not shortened, so it is put in words instead of being shown
             // as a limit of 0 seconds.
             return o.timeline.idle_limit_ns == 0 ? std::string("keep them")
                                                  : seconds_text(o.timeline.idle_limit_ns);
         }},
    {.name = "--hold",
     .value_name = "SECONDS",
     .value = OptionValue::seconds,
     .page = "hold",
     .high = {HOLD_MAX_S, HOLD_MAX_S, HOLD_MAX_S},
     .help = "how long the finished picture stays",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.timeline.hold_ns = v.ns; },
     .shown = [](const ExportOptions& o,
                 OutputFormat) { return seconds_text(o.timeline.hold_ns); }},
    {.name = "--length",
     .value_name = "SECONDS",
     .value = OptionValue::seconds,
     .page = "length",
     .label = "Length in seconds",
     .low = LENGTH_MIN_S,
     .high = {LENGTH_MAX_S, LENGTH_MAX_S, LENGTH_MAX_S},
     .help = "the drawing, without the hold, lasts this long when it is longer (a timelapse)",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.timeline.length_ns = v.ns; },
     .shown =
         [](const ExportOptions& o, OutputFormat) {
             // Zero means no length was asked for. LENGTH_MIN_S keeps a given --length above zero,
             // which options_from relies on when it checks --stretch.
             return o.timeline.length_ns == 0 ? std::string("its own")
                                              : seconds_text(o.timeline.length_ns);
         }},
    {.name = "--stretch",
     .page = "stretch",
     .label = "Stretch a shorter drawing to the length",
     .help = "with --length, a shorter drawing is slowed down to last it too",
     .apply = [](ExportOptions& o, const OptionSetting&) { o.timeline.stretch = true; }},
    {.name = "--result-first",
     .value_name = "SECONDS",
     .value = OptionValue::seconds,
     .page = "resultFirst",
     .label = "Finished picture first, in seconds",
     .above_low = true,
     .high = {RESULT_FIRST_MAX_S, RESULT_FIRST_MAX_S, RESULT_FIRST_MAX_S},
     .help = "show the finished picture this long before the drawing",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.timeline.result_first_ns = v.ns; }},
    {.name = "--min-delay",
     .value_name = "SECONDS",
     .value = OptionValue::seconds,
     .use = OptionUse::gif,
     .page = "minDelay",
     .high = {MIN_DELAY_MAX_S, 0, 0},
     .help = "merge frames so that none is shorter than this",
     .more = "; browsers and players slow down shorter frames, and 0 keeps every presented frame",
     .why = "a video keeps every frame's own time",
     .apply = [](ExportOptions& o,
                 const OptionSetting& v) { o.min_delay_cs = int((v.ns + 5000000) / 10000000); },
     .shown = [](const ExportOptions& o,
                 OutputFormat) { return number_text(o.min_delay_cs / 100.0); }},
    {.name = "--loop",
     .use = OptionUse::gif,
     .help = "play the GIF over and over",
     .why = "a video player decides about looping",
     .apply = [](ExportOptions& o, const OptionSetting&) { o.loop = true; },
     .shown = [](const ExportOptions& o,
                 OutputFormat) { return std::string(o.loop ? "the default" : ""); }},
    {.name = "--once",
     .use = OptionUse::gif,
     .page = "once",
     .help = "play it once and stop on the finished picture",
     .why = "a video player decides about looping",
     .apply = [](ExportOptions& o, const OptionSetting&) { o.loop = false; },
     .shown = [](const ExportOptions& o,
                 OutputFormat) { return std::string(o.loop ? "" : "the default"); }},
    {.name = "--scale",
     .value_name = "N",
     .value = OptionValue::whole,
     .page = "scale",
     .low = 1,
     .high = {GIF_SCALE_MAX, VIDEO_SCALE_MAX, VIDEO_SCALE_MAX},
     .help = "enlarge every pixel N times",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.timeline.scale = v.whole; },
     .shown = [](const ExportOptions& o,
                 OutputFormat) { return std::to_string(o.timeline.scale); }},
    {.name = "--frame",
     .value_name = "RATIO",
     .value = OptionValue::ratio,
     .page = "frame",
     .label = "Frame",
     .help = "centre the picture on the smallest frame of this shape that holds it whole, before "
             "--scale enlarges both:",
     .apply = [](ExportOptions& o,
                 const OptionSetting& v) { o.framed = ratio_named(v.text, o.framing.ratio); },
     .shown = [](const ExportOptions&, OutputFormat) { return std::string("none"); }},
    {.name = "--background",
     .value_name = "N",
     .value = OptionValue::whole,
     .page = "background",
     .label = "Background colour (palette index)",
     .high = {PALETTE_INDEX_MAX, PALETTE_INDEX_MAX, PALETTE_INDEX_MAX},
     .help = "with --frame, the palette index of the colour around the picture",
     .apply = [](ExportOptions& o,
                 const OptionSetting& v) { o.framing.background = uint8_t(v.whole); },
     .shown = [](const ExportOptions& o,
                 OutputFormat) { return std::to_string(o.framing.background); }},
    {.name = "--png",
     .value_name = "FILE",
     .value = OptionValue::file,
     .help = "also write the finished picture as a PNG",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.png = v.text; }},
    {.name = "--no-recording",
     .help = "leave out the recording, which the GIF, the video and the PNG otherwise carry, so "
             "that they open as it again",
     .apply = [](ExportOptions& o, const OptionSetting&) { o.recording = false; }},
    {.name = "--crf",
     .value_name = "N",
     .value = OptionValue::whole,
     .use = OptionUse::video,
     .page = "crf",
     .high = {0, double(video_crf_max(VideoFormat::mp4)), double(video_crf_max(VideoFormat::webm))},
     .help = "video quality, lower is better and larger",
     .apply = [](ExportOptions& o, const OptionSetting& v) { o.crf = v.whole; },
     .shown =
         [](const ExportOptions&, OutputFormat f) {
             // The default comes from the encoder's settings for the format and not from o.crf,
             // because options_from takes a crf of 0 or more as a sign that --crf was given. A GIF
             // has no such quality, hence the empty text.
             if (f == OutputFormat::gif) return std::string();
             return std::to_string(
                 video_crf_default(f == OutputFormat::mp4 ? VideoFormat::mp4 : VideoFormat::webm));
         }},
    {.name = "--lossless",
     .use = OptionUse::video,
     .help = "a video with every pixel's exact colour (larger files)",
     .apply = [](ExportOptions& o, const OptionSetting&) { o.lossless = true; }},
};

// The reference points into TABLE and stays valid for the life of the program. The name must be
// one of the table's; the usage that command lines are read by is built from the same table.
const ExportOption& option_named(const std::string& name) {
    for (const ExportOption& o : TABLE) {
        if (o.name == name) return o;
    }
    std::abort();  // the layer gives only the table's names
}

// The highest value `o` takes for any format it is used for.
double widest_high(const ExportOption& o) {
    double high = 0;
    for (const FormatName& f : FORMATS) {
        // Formats the option is not for are skipped, as their limits are mere placeholders:
        // --min-delay's {1, 0, 0} gives 1.
        if (used_for(o, f.format)) high = std::max(high, o.high[int(f.format)]);
    }
    return high;
}

// `given`'s value read by its option's kind; false with the reason. A whole number is checked
// against the limits of the output's format later, a number of seconds here.
bool read_value(const ExportOption& o, const GivenOption& given, OptionSetting& value,
                std::string& error) {
    // The raw text is kept for all kinds, because --png and --frame apply it instead of a number.
    value.text = given.value;
    const std::string wrong = std::string(o.name) + " must be ";
    switch (o.value) {
        case OptionValue::none:
            return true;
        case OptionValue::whole:
            // Only the lower limit can be checked here, since the highest value may depend on a
            // format that is not known yet. A scale of 500 passes this step and is refused by
            // fits_format.
            if (parse_int(given.value, int(o.low), WHOLE_MAX, value.whole)) return true;
            error = wrong + limits_text(o) + ", not " + quoted(given.value);
            return false;
        case OptionValue::seconds:
            // parse_seconds enforces the upper limit and this condition the lower one, where
            // above_low also refuses the limit itself. For --length, 0.05 gives 50000000 ns, which
            // is below 0.1 * NS = 100000000, so it is refused.
            if (parse_seconds(given.value, widest_high(o), value.ns) &&
                !(o.above_low ? double(value.ns) <= o.low * NS : double(value.ns) < o.low * NS)) {
                return true;
            }
            error = wrong + limits_text(o) + ", not " + quoted(given.value);
            return false;
        case OptionValue::format:
            // This only checks the name; format_of looks the format up again once all options have
            // been read.
            for (const FormatName& f : FORMATS) {
                if (same_ignoring_case(given.value, f.name)) return true;
            }
            error = wrong + formats_listed(&FormatName::name) + ", not " + quoted(given.value);
            return false;
        case OptionValue::ratio: {
            // Parsed just to see whether it is valid and then dropped. The option's apply function
            // parses the same text again into the framing.
            FrameRatio ratio;
            if (ratio_named(given.value, ratio)) return true;
            error = wrong + ratios_listed() + ", not " + quoted(given.value);
            return false;
        }
        case OptionValue::file:
            // Only an empty name is refused here; nothing is opened or looked up.
            if (!given.value.empty()) return true;
            error = std::string(o.name) + " needs a file name";
            return false;
    }
    return false;
}

// The output's format: --format's (the last given), else by the output's ending.
bool format_of(const CommandLine& line, const std::string& out, OutputFormat& format,
               std::string& error) {
    // Empty means that --format was not given: read_value has already refused an empty or unknown
    // format name.
    std::string named;
    for (const GivenOption& given : line.options) {
        if (option_named(given.name).value == OptionValue::format) named = given.value;
    }
    for (const FormatName& f : FORMATS) {
        // A given --format overrides the file's ending completely, so "--format gif out.mp4" makes
        // a GIF. The ending is looked at only without it.
        if (named.empty() ? ends_with(out, f.ending) : same_ignoring_case(named, f.name)) {
            format = f.format;
            return true;
        }
    }
    error = "cannot tell the format of " + shown_name(out) + ": name it " +
            formats_listed(&FormatName::ending) + ", or give --format";
    return false;
}

// Whether `given` means something for `format` and is within its limits there.
bool fits_format(const ExportOption& o, const GivenOption& given, const OptionSetting& value,
                 OutputFormat format, std::string& error) {
    const char* shown = FORMATS[int(format)].shown;
    // Has to come before the limit check: the limits of a format the option is not for are zeros,
    // and the user would get a message about a range instead of the real reason.
    if (!used_for(o, format)) {
        error = std::string(o.name) +
                (o.use == OptionUse::gif
                     ? " is for GIFs, not for " + std::string(shown)
                     : " is for videos (MP4, WebM), not for " + std::string(shown)) +
                (*o.why ? std::string(": ") + o.why : "");
        return false;
    }
    const double high = o.high[int(format)];
    // Lower limits were settled in read_value, so only the upper one is left. It is inclusive, and
    // seconds are compared in nanoseconds.
    const bool beyond = (o.value == OptionValue::whole && value.whole > high) ||
                        (o.value == OptionValue::seconds && double(value.ns) > high * NS);
    if (!beyond) return true;
    // With one limit for all formats the message is the same as read_value's. Otherwise it gives
    // just the range of the chosen format, such as "from 1 to 4 for MP4".
    const bool one_limit = limit_groups(o).size() == 1;
    error = std::string(o.name) + " must be " +
            (one_limit ? limits_text(o) : range_text(o, format) + " for " + shown) + ", not " +
            quoted(given.value);
    return false;
}

// Escapes quotes and backslashes and passes all else through unchanged. The table's texts must
// therefore hold no line breaks or other control characters, which JSON does not allow bare inside
// a string.
std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// "a, b and c".
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // " and " is tested after the first position, so a single word stands alone and two words
        // become "a and b" without a comma.
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return text;
}

const char* use_name(OptionUse use) {
    return use == OptionUse::any ? "any" : use == OptionUse::gif ? "gif" : "video";
}

// These words go into the JSON as the option's kind, so whoever reads that JSON depends on their
// spelling.
const char* kind_name(OptionValue value) {
    switch (value) {
        case OptionValue::none:
            return "none";
        case OptionValue::whole:
            return "whole";
        case OptionValue::seconds:
            return "seconds";
        case OptionValue::format:
            return "format";
        case OptionValue::file:
            return "file";
        case OptionValue::ratio:
            return "ratio";
    }
    return "none";
}

// The page's view of `o`'s values: their kind, limits by format, default and choices.
std::string values_json(const ExportOption& o) {
    std::string high;
    for (const FormatName& f : FORMATS) {
        // Leaving out the unused formats keeps their placeholder zeros from looking like real
        // limits.
        if (!used_for(o, f.format)) continue;
        high += std::string(high.empty() ? "" : ", ") + json_text(f.name) + ": " +
                number_text(o.high[int(f.format)]);
    }
    std::string choices;
    if (o.value == OptionValue::ratio) {
        for (const FrameRatio& r : FRAME_RATIOS) {
            choices += std::string(choices.empty() ? "" : ", ") + json_text(ratio_text(r));
        }
    }
    OutputFormat first = FORMATS[0].format;
    // Walking backwards leaves the earliest usable format in first, because later assignments
    // overwrite earlier ones: for --crf it is WebM, then MP4. The default below is that format's
    // alone.
    for (int f = OUTPUT_FORMATS - 1; f >= 0; --f) {
        if (used_for(o, FORMATS[f].format)) first = FORMATS[f].format;
    }
    const std::string shown = o.shown ? o.shown(ExportOptions{}, first) : "";
    // Starts with a comma and leaves the braces to export_options_json, which appends this after
    // the fields it has written itself.
    return ", \"kind\": \"" + std::string(kind_name(o.value)) +
           "\", \"low\": " + number_text(o.low) +
           ", \"aboveLow\": " + (o.above_low ? "true" : "false") + ", \"high\": {" + high +
           "}, \"default\": " + json_text(shown) + ", \"choices\": [" + choices + "]";
}

}  // namespace

const std::vector<ExportOption>& export_option_table() {
    return TABLE;
}

const ProgramUsage& inkexport_usage() {
    // Built on the first call and kept, so the returned reference stays valid and the help texts
    // are put together once.
    static const ProgramUsage usage = [] {
        ProgramUsage u;
        u.name = "inkexport";
        u.synopsis = "[options] FILE.pen OUT.gif|OUT.mp4|OUT.webm";
        u.about =
            "\n"
            "Replays a pen recording as the player shows it and writes every frame into an\n"
            "animated GIF, in the recording's own 256 colours, or into a video: MP4 (H.264) or\n"
            "WebM (VP9), each frame at the 1/60 s retrace that showed it.\n";
        // Exactly two names are required, which is what lets options_from take names[0] and
        // names[1] without checking.
        u.min_names = u.max_names = 2;
        u.names = "a pen recording and a GIF or video to write";
        // Collected from the table so that the notes below name each GIF or video option without a
        // list to keep up by hand.
        std::vector<std::string> gif_only, video_only;
        for (const ExportOption& o : TABLE) {
            u.options.push_back({o.name, o.value_name, help_text(o)});
            if (o.use != OptionUse::any) {
                (o.use == OptionUse::gif ? gif_only : video_only).push_back(o.name);
            }
        }
        u.notes = "SECONDS may have a fraction, as in 0.5. At speed 1 a frame is 1/60 s.\n" +
                  listed(gif_only) + " are for GIFs; " + listed(video_only) + " for videos.\n" +
                  "Exit status: 0 done, 1 the recording cannot be read or the output cannot be\n"
                  "written (nothing is left half-written), 2 bad arguments, 130 interrupted.\n";
        return u;
    }();
    return usage;
}

bool options_from(const CommandLine& line, ExportOptions& options, std::string& error) {
    // Starts from the defaults, so nothing is left over from an earlier use of the struct. After a
    // failure it may be partly filled and should not be used.
    options = ExportOptions{};
    options.input = line.names[0];
    options.output = line.names[1];
    // Holds the value read for the option at the same position in line.options. All are read
    // before any is applied, because the limits depend on the format, and --format may come last.
    std::vector<OptionSetting> values(line.options.size());
    for (size_t i = 0; i < line.options.size(); ++i) {
        if (!read_value(option_named(line.options[i].name), line.options[i], values[i], error)) {
            return false;
        }
    }
    if (!format_of(line, options.output, options.format, error)) return false;
    for (size_t i = 0; i < line.options.size(); ++i) {
        const ExportOption& o = option_named(line.options[i].name);
        if (!fits_format(o, line.options[i], values[i], options.format, error)) return false;
        // Options are applied in the order given, so the last one wins: "--loop --once" plays
        // once.
        o.apply(options, values[i]);
    }
    // Needed for options whose stored value does not tell whether the user gave it, as a given
    // --background may equal the default.
    auto given = [&](const char* name) {
        for (const GivenOption& g : line.options) {
            if (g.name == name) return true;
        }
        return false;
    };
    // The checks on combinations wait until all options are applied, so the order on the command
    // line does not matter: --stretch may stand before --length.
    if (options.timeline.stretch && options.timeline.length_ns == 0) {
        error = "--stretch needs --length: it stretches the drawing to that length";
        return false;
    }
    if (given("--background") && !options.framed) {
        error = "--background needs --frame: it is the colour around a framed picture";
        return false;
    }
    // --crf 0 counts as given too, since a negative crf is what stands for none.
    if (options.lossless && options.crf >= 0) {
        error = "--crf and --lossless do not go together: lossless has no quality to choose";
        return false;
    }
    return true;
}

OptionsResult parse_options(int argc, const char* const* argv, ExportOptions& options,
                            std::string& error) {
    CommandLine line;
    // Only a command line to run goes on to options_from. Help, version and a wrong line return at
    // once and leave options untouched.
    switch (read_command_line(argc, argv, inkexport_usage(), line, error)) {
        case Reading::help:
            return OptionsResult::help;
        case Reading::version:
            return OptionsResult::version;
        case Reading::wrong:
            return OptionsResult::error;
        case Reading::run:
            break;
    }
    return options_from(line, options, error) ? OptionsResult::run : OptionsResult::error;
}

std::string export_options_json() {
    std::string json = "[";
    for (const ExportOption& o : TABLE) {
        // json holds just "[" before the first entry, so a size above 1 means an earlier entry
        // needs a comma after it.
        json += std::string(json.size() > 1 ? ",\n" : "\n") + "{\"name\": " + json_text(o.name) +
                ", \"value\": " + json_text(o.value_name) + ", \"use\": \"" + use_name(o.use) +
                "\", \"page\": " + json_text(o.page) + ", \"help\": " + json_text(help_text(o)) +
                ", \"label\": " + json_text(o.label) + values_json(o) + "}";
    }
    return json + "\n]\n";
}

// Works on digits in integers, so a decimal such as 0.1 becomes exactly 100000000 ns. "5." and
// ".5" are accepted; an empty text, a lone point, signs, spaces and exponents are not. ns is
// written only on success.
bool parse_seconds(const std::string& text, double max_s, uint64_t& ns) {
    // scale is what the next fraction digit is worth in nanoseconds, starting at a tenth of a
    // second. After nine digits it reaches 0, and further digits can only affect the rounding.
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
            // Checked after each digit, so an endless row of digits is refused long before whole
            // could overflow.
            if (whole > uint64_t(max_s)) return false;
        } else if (scale > 0) {
            fraction_ns += uint64_t(c - '0') * scale;
            scale /= 10;
        } else if (!rounded) {
            // Digits after the tenth are read for validity only. 0.0000000016 gives 1 ns from the
            // ninth digit, and the 6 rounds it up to 2.
            round_up = c >= '5';  // the tenth digit decides the nanosecond
            rounded = true;
        }
    }
    if (!digits) return false;
    uint64_t total = whole * 1000000000 + fraction_ns + (round_up ? 1 : 0);
    // The check in the loop sees whole seconds only. With a limit of 3600, "3600.5" passes there
    // and is refused here, once the fraction and the rounding are included.
    if (double(total) > max_s * 1e9) return false;
    ns = total;
    return true;
}
