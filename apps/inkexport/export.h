// Exporting a pen recording: the player's own replay on a headless virtual PC, every frame it
// presents taken at the retrace that shows it and written into an animated GIF or a video.
#pragma once

#include <cstdint>
#include <string>

#include "apps/inkexport/frame_sink.h"
#include "apps/inkexport/options.h"
#include "platform/power.h"

// Exit statuses of inkexport.
constexpr int EXPORT_OK = 0;
constexpr int EXPORT_FAILED = 1;         // unreadable input, unwritable output, no encoder
constexpr int EXPORT_BAD_ARGUMENTS = 2;  // also an output that is the input or the other output
constexpr int EXPORT_INTERRUPTED = 130;  // SIGINT, SIGTERM or SIGHUP; nothing was written

// The retrace rate of the machine the replay runs on: one frame per retrace, as the programs run.
constexpr int EXPORT_RETRACE_HZ = pc::RETRACE_HZ;

struct ExportReport {
    int frames_presented = 0;  // retraces seen during the replay
    SinkSummary output;        // what the GIF or the video holds
};

// Replays options.input and writes options.output (and options.png). Boots the virtual PC
// afresh and switches it off at the end. Returns EXPORT_OK, or another status with a one-line
// reason in `error`; on failure neither output file is created or changed. `progress` draws a
// bar on standard error when it is a terminal.
int export_recording(const ExportOptions& options, bool progress, std::string& error,
                     ExportReport* report = nullptr);
