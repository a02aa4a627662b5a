// inkexport: turns a pen recording into an animated GIF.
//
// usage: inkexport [options] FILE.pen OUT.gif   (inkexport --help for the options)
#include <cstdio>
#include <string>

#include "apps/command_line.h"
#include "apps/inkexport/export.h"
#include "apps/inkexport/options.h"

namespace {

// The usage line of a wrong call; usage_text() is the whole of --help.
constexpr ProgramUsage USAGE{"inkexport", "[options] FILE.pen OUT.gif|OUT.mp4|OUT.webm", ""};

}  // namespace

int main(int argc, char** argv) {
    ExportOptions options;
    std::string error;
    switch (parse_options(argc, argv, options, error)) {
        case OptionsResult::help:
            std::fputs(usage_text(), stdout);
            return EXPORT_OK;
        case OptionsResult::version:
            print_version("inkexport");
            return EXPORT_OK;
        case OptionsResult::error:
            usage_error(USAGE, error.c_str());
            return EXPORT_BAD_ARGUMENTS;
        case OptionsResult::run:
            break;
    }
    int status = export_recording(options, true, error);
    if (status != EXPORT_OK) std::fprintf(stderr, "inkexport: %s\n", error.c_str());
    return status;
}
