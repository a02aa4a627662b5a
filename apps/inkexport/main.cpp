// inkexport: turns a pen recording into an animated GIF, an MP4 or a WebM video, as the output's
// extension or --format says (inkexport --help for the options).
#include <cstdio>
#include <string>

#include "apps/inkexport/export.h"
#include "apps/inkexport/options.h"

int main(int argc, char** argv) {
    const ProgramUsage& usage = inkexport_usage();
    return run_program(argc, argv, usage, [&](const CommandLine& line) {
        ExportOptions options;
        std::string error;
        if (!options_from(line, options, error)) return usage_error(usage, error);
        const int status = export_recording(options, true, error);
        if (status != EXPORT_OK) std::fprintf(stderr, "inkexport: %s\n", error.c_str());
        return status;
    });
}
