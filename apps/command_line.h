// The command line every program of the project goes through: --help and --version, "--" to
// end the options, the program's own options, one-line usage errors with status 2, file names
// in messages that no name can split (shown_name), and standard output checked at the end, so
// that output lost to a full disk or a closed terminal is an error too.
//
//   int main(int argc, char** argv) { return run_program(argc, argv, USAGE, body); }
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/shown_name.h"

// The version of the project, set once in the top-level CMakeLists.txt.
#ifndef INK_VERSION
#error "INK_VERSION must come from the build (the CMake project version)"
#endif

// An option of a program's own, given as "--name", or with a value as "--name VALUE" or
// "--name=VALUE".
struct ProgramOption {
    std::string name;   // "--speed"
    std::string value;  // what its value is called in --help, "N"; "" for an option without one
    std::string help;   // what it does, for --help (wrapped there)
};

struct ProgramUsage {
    std::string name = {};      // "inkshow"
    std::string synopsis = {};  // what follows the name on a right call, "FILE.pen"; "" for nothing
    std::string about = {};     // what the program does, lines each ending in "\n"
    // The arguments that are not options: how many, and what they are for the message of a
    // wrong count ("a pen recording to replay").
    size_t min_names = 0, max_names = 0;
    std::string names = {};
    std::vector<ProgramOption> options = {};  // its own, besides --help and --version
    std::string notes = {};  // lines after the options in --help, each ending in "\n"
};

// One option as given: its name, and its value ("" for an option without one).
struct GivenOption {
    std::string name, value;
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> names;    // the other arguments, in order
};

enum class Reading { run, help, version, wrong };

// Reads argv[1 ..] by `usage`. Options may come before, between or after the names; "-" and an
// argument that starts with "-" and a digit are names, and after "--" every argument is one. --help
// or --version answers the call. Wrong (its cause, one line, in `cause`): an option the program
// does not have, a value missing or given to an option without one, an empty argument, a wrong
// count of names.
Reading read_command_line(int argc, const char* const* argv, const ProgramUsage& usage,
                          CommandLine& line, std::string& cause);

// The answers to --help and --version, on standard output.
void print_help(const ProgramUsage& usage);
void print_version(const ProgramUsage& usage);

// A wrong call: "NAME: CAUSE; usage: NAME SYNOPSIS   (NAME --help says more)" as one line on
// standard error; the status to end with, 2.
int usage_error(const ProgramUsage& usage, const std::string& cause);

// Ends standard output: when anything written to it was lost, says so in one line and turns a
// status of 0 into 1. The status to end with.
int finish_standard_output(const ProgramUsage& usage, int status);

// The whole of a program's main: reads the command line, answers --help, --version and a wrong
// call, else runs `body` on it; then finishes standard output. The status main returns.
int run_program(int argc, const char* const* argv, const ProgramUsage& usage,
                const std::function<int(const CommandLine&)>& body);
