// The command line of inkexport: inkexport [options] FILE.pen OUT.gif (or OUT.mp4, OUT.webm)
#pragma once

#include <cstdint>
#include <string>

#include "apps/inkexport/timeline.h"

enum class OutputFormat { gif, mp4, webm };

struct ExportOptions {
    OutputFormat format = OutputFormat::gif;  // --format, else by the output's extension
    int crf = -1;                             // videos: -1 for the format's default
    bool lossless = false;                    // videos: exact colours
    std::string encoder;                      // videos: "" for the format's own encoder

    std::string input;          // the pen recording
    std::string output;         // the GIF or video
    std::string png;            // also the final picture as a PNG; "" for none
    int speed = 1;              // samples per frame, as the replay's bracket keys set it
    TimelineSettings timeline;  // --scale, --idle-limit, --hold
    bool loop = true;
    int min_delay_cs = 2;  // shorter frames are merged up to this; 0: every presented frame
};

enum class OptionsResult { run, help, version, error };

// Reads argv[1 ..]. Options may come before, between or after the two names, as "--name VALUE"
// or "--name=VALUE"; "--" ends the options. On `error`, a one-line reason is in `error`.
OptionsResult parse_options(int argc, const char* const* argv, ExportOptions& options,
                            std::string& error);

// The --help text.
const char* usage_text();

// Reads a number of seconds ("3", "0.5", "2.25"): digits with at most one decimal point, no
// sign and no exponent, at most `max_s`, to the nearest nanosecond. False when it is not one.
bool parse_seconds(const std::string& text, double max_s, uint64_t& ns);
