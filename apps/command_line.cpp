// The programs' command line: reading it, its answers, and the end of standard output.
#include "apps/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// --help's lines are wrapped to this width; an option's text starts at HELP_COLUMN.
constexpr size_t HELP_WIDTH = 79;
// Text beside an option gets 79 - 24 = 55 columns on each line.
constexpr size_t HELP_COLUMN = 24;

// Names must match exactly, so a shortened option is unknown. The pointer leads into
// `usage.options` and is good only while `usage` lives.
const ProgramOption* find_option(const ProgramUsage& usage, const std::string& name) {
    for (const ProgramOption& o : usage.options) {
        if (o.name == name) return &o;
    }
    return nullptr;
}

// `text` word by word into lines of at most HELP_WIDTH, the first after `head` (padded to
// HELP_COLUMN), the others indented to it.
std::string wrapped(std::string head, const std::string& text) {
    // At least two spaces part head and text: a head of 10 characters is padded to 24, one of 30
    // to 32, which starts its first line further right.
    head.resize(std::max(head.size() + 2, HELP_COLUMN), ' ');
    std::string out, line = head;
    size_t at = 0;
    bool first_word = true;
    while (at < text.size()) {
        // At the last word find() gives npos, which min() turns into the end of the text; `at`
        // then passes the end and the loop stops.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        // The first word stays beside its head however long it is. A later word too long for any
        // line gets one to itself and runs past the width.
        if (!first_word && line.size() + 1 + word.size() > HELP_WIDTH) {
            out += line + "\n";
            line = std::string(HELP_COLUMN, ' ') + word;
        } else {
            if (!first_word) line += ' ';
            line += word;
        }
        first_word = false;
    }
    return out + line + "\n";
}

std::string usage_line(const ProgramUsage& usage) {
    return "usage: " + usage.name + (usage.synopsis.empty() ? "" : " " + usage.synopsis);
}

}  // namespace

// Arguments are taken left to right and the first error or --help/--version ends the reading, so
// `line` may then be only partly filled. Names are counted after the loop, which lets --help
// answer without the names a run needs.
Reading read_command_line(int argc, const char* const* argv, const ProgramUsage& usage,
                          CommandLine& line, std::string& cause) {
    line = {};
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty()) {
            cause = "an argument is empty";
            return Reading::wrong;
        }
        // "-" is standard input, "-1" a number, not an option.
        if (options_done || arg[0] != '-' || arg == "-" || (arg[1] >= '0' && arg[1] <= '9')) {
            line.names.push_back(arg);
            continue;
        }
        // Only the first "--" gets here; a second one is already taken as a name above.
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // The split is at the first '=', so "--a=b=c" is "--a" with the value "b=c". Without '=',
        // substr() up to npos keeps the whole argument.
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const bool has_value = eq != std::string::npos;
        if (name == "--help" || name == "--version") {
            if (has_value) {
                cause = name + " takes no value";
                return Reading::wrong;
            }
            return name == "--help" ? Reading::help : Reading::version;
        }
        const ProgramOption* option = find_option(usage, name);
        if (!option) {
            cause = "unknown option " + shown_name(name);
            return Reading::wrong;
        }
        // "--name=" counts as having a value, an empty one, so it does not take the next argument.
        GivenOption given{name, has_value ? arg.substr(eq + 1) : ""};
        if (option->value.empty() && has_value) {
            cause = name + " takes no value";
            return Reading::wrong;
        }
        if (!option->value.empty() && !has_value) {
            if (i + 1 >= argc) {
                cause = name + " needs a value";
                return Reading::wrong;
            }
            // The next argument is the value whatever it looks like, even "--help" or "--"; the
            // increment keeps the loop from reading it again.
            given.value = argv[++i];
        }
        // A repeated option is kept each time; nothing here picks one.
        line.options.push_back(given);
    }
    const size_t n = line.names.size();
    if (n > usage.max_names) {
        cause = usage.max_names == 0 ? "it takes no arguments, not " + shown_name(line.names[0])
                                     : "too many arguments: expected " + usage.names;
        return Reading::wrong;
    }
    if (n < usage.min_names) {
        cause = "expected " + usage.names;
        return Reading::wrong;
    }
    return Reading::run;
}

void print_help(const ProgramUsage& usage) {
    std::string text = usage_line(usage) + "\n" + usage.about;
    // A copy, since the two common options are added at the end of the list.
    std::vector<ProgramOption> options = usage.options;
    options.push_back({"--help", "", "show this text"});
    options.push_back({"--version", "", "show the version"});
    text += usage.options.empty() ? "" : "\noptions:\n";
    for (const ProgramOption& o : options) {
        text += wrapped("  " + o.name + (o.value.empty() ? "" : " " + o.value), o.help);
    }
    if (!usage.notes.empty()) text += "\n" + usage.notes;
    std::fputs(text.c_str(), stdout);
}

void print_version(const ProgramUsage& usage) {
    std::printf("%s %s\n", usage.name.c_str(), INK_VERSION);
}

int usage_error(const ProgramUsage& usage, const std::string& cause) {
    std::fprintf(stderr, "%s: %s; %s   (%s --help says more)\n", usage.name.c_str(), cause.c_str(),
                 usage_line(usage).c_str(), usage.name.c_str());
    return 2;
}

int finish_standard_output(const ProgramUsage& usage, int status) {
    // What is still buffered is written now; a failure before it left the error flag, and a
    // failure of the last write only close can report.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // Saved before fclose() can overwrite it; the reason from the close is used only when the
    // flush gave none.
    int error = errno;
    // The error flag must be read before the close, after which the stream may not be used.
    const bool lost = !flushed || std::ferror(stdout);
    const bool closed = std::fclose(stdout) == 0;
    if (error == 0) error = errno;
    if (!lost && closed) return status;
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", usage.name.c_str(),
                     std::strerror(error));
    } else {
        std::fprintf(stderr, "%s: cannot write standard output\n", usage.name.c_str());
    }
    // A failing status from the body is kept: 0 becomes 1, but 3 stays 3.
    return status == 0 ? 1 : status;
}

// `body` runs only on a command line that passed every check. Help and version go through the same
// final check as a run, so lost help text also ends with 1. Standard output is closed on return,
// except after a wrong call.
int run_program(int argc, const char* const* argv, const ProgramUsage& usage,
                const std::function<int(const CommandLine&)>& body) {
    CommandLine line;
    std::string cause;
    int status = 0;
    switch (read_command_line(argc, argv, usage, line, cause)) {
        case Reading::help:
            print_help(usage);
            break;
        case Reading::version:
            print_version(usage);
            break;
        case Reading::wrong:
            return usage_error(usage, cause);
        case Reading::run:
            status = body(line);
            break;
    }
    return finish_standard_output(usage, status);
}
