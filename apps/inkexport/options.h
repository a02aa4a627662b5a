// The command line of inkexport: inkexport [options] FILE.pen OUT.gif (or OUT.mp4, OUT.webm).
// Its options are one table (export_option_table): names, values, limits, defaults and help,
// from which the parsing, --help, every message about a value and the page's export options
// (export_options_json, which the page reads from the module) are all made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "apps/inkexport/picture.h"
#include "apps/inkexport/timeline.h"

enum class OutputFormat { gif, mp4, webm };
constexpr int OUTPUT_FORMATS = 3;

struct ExportOptions {
    OutputFormat format = OutputFormat::gif;  // --format, else by the output's extension
    int crf = -1;                             // videos: -1 for the format's default
    bool lossless = false;                    // videos: exact colours
    std::string encoder;                      // videos: "" for the format's own encoder

    std::string input;          // the pen recording
    std::string output;         // the GIF or video
    std::string png;            // also the final picture as a PNG; "" for none
    int speed = 1;              // samples per frame, as the replay's bracket keys set it
    TimelineSettings timeline;  // --scale, --idle-limit, --hold, --length, --result-first
    bool framed = false;        // --frame given
    Framing framing;            // --frame, --background
    bool loop = true;
    int min_delay_cs = 2;   // shorter frames are merged up to this; 0: every presented frame
    bool recording = true;  // the outputs carry the recording they show (--no-recording)
};

// What an option's value is.
enum class OptionValue { none, whole, seconds, format, file, ratio };
// Which outputs an option means something for.
enum class OptionUse { any, gif, video };

// A value as read: its text, and the number it is for whole numbers and seconds.
struct OptionSetting {
    std::string text;
    int whole = 0;
    uint64_t ns = 0;
};

struct ExportOption {
    const char* name = "";        // "--speed"
    const char* value_name = "";  // what its value is called in --help, "N"; "" for none
    OptionValue value = OptionValue::none;
    OptionUse use = OptionUse::any;
    const char* page = "";  // the page's name for it (web/gif-export.js); "" when it has none
    // Its label among the page's export settings (web/export-settings.js); "" for one the
    // settings do not offer.
    const char* label = "";
    // Whole numbers and seconds: from `low` (or above it) to `high`, for each format (GIF,
    // MP4, WebM) the option is used for.
    double low = 0;
    bool above_low = false;
    double high[OUTPUT_FORMATS] = {};
    const char* help = "";  // what it does, before its limits and default in --help
    const char* more = "";  // after them, as it stands ("; 0 keeps ..."); "" for nothing
    const char* why = "";   // why it is refused for the other kind of output; "" for no reason
    void (*apply)(ExportOptions& options, const OptionSetting& value) = nullptr;
    // Its setting in `options` as --help shows the default for `format`: "1", "keep them";
    // "" for none. An option without a value: "the default" when it is.
    std::string (*shown)(const ExportOptions& options, OutputFormat format) = nullptr;
};

// The options, in the order --help lists them.
const std::vector<ExportOption>& export_option_table();

enum class OptionsResult { run, help, version, error };

// inkexport's command line for the layer: the table's options, two names, the --help text.
const ProgramUsage& inkexport_usage();

// The options given on `line` set into `options`, and the output's format; false with a
// one-line reason in `error` when they are wrong.
bool options_from(const CommandLine& line, ExportOptions& options, std::string& error);

// Reads argv[1 ..] (read_command_line, then options_from). On `error`, a one-line reason is in
// `error`.
OptionsResult parse_options(int argc, const char* const* argv, ExportOptions& options,
                            std::string& error);

// The table as JSON, for the page: an array of { name, value, use, page, help, label, kind, low,
// aboveLow, high, default, choices } in the order of the table, `value` "" for an option without
// one, `use` "any", "gif" or "video", `kind` "none", "whole", "seconds", "format", "file" or
// "ratio", `high` the highest value for each format it is used for ({ "gif": 16, "mp4": 4 }),
// `default` as --help says it ("" for none) and `choices` the values a ratio takes.
std::string export_options_json();

// Reads a number of seconds ("3", "0.5", "2.25"): digits with at most one decimal point, no
// sign and no exponent, at most `max_s`, to the nearest nanosecond. False when it is not one.
bool parse_seconds(const std::string& text, double max_s, uint64_t& ns);
