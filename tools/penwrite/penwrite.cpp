// penwrite FILE.pen: writes a pen recording from text on standard input, one sample per line
// ("x y flag", as pendump prints them; lines starting with "#" are skipped). The recording is
// saved as the recorder saves one, named after the file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "gfx/files/pen_file.h"
#include "platform/replace_file.h"

namespace {

const ProgramUsage USAGE{
    .name = "penwrite",
    .synopsis = "FILE.pen < SAMPLES",
    .about =
        "Writes the pen recording FILE.pen from text on standard input, one sample per line\n"
        "(x y flag), as pendump prints them; lines starting with # are skipped. The recording is\n"
        "saved as the recorder saves one, named after the file. A line that is not a sample, or\n"
        "more than 800,000 samples, ends it with status 1 and no file.\n",
    .min_names = 1,
    .max_names = 1,
    .names = "the pen recording to write"};

// Reads a whole number from `text` at `p` within [low, high]; false when there is none.
bool number(const char*& p, long long low, long long high, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(p, &end, 10);
    if (end == p || errno != 0 || value < low || value > high) return false;
    p = end;
    return true;
}

// One line's sample; false when the line is not "x y flag".
bool parse_sample(const std::string& line, PenRecord& r) {
    const char* p = line.c_str();
    long long x, y, flag;
    if (!number(p, INT32_MIN, INT32_MAX, x) || !number(p, INT32_MIN, INT32_MAX, y) ||
        !number(p, 0, 255, flag)) {
        return false;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    if (*p != '\0') return false;
    r = PenRecord{int32_t(x), int32_t(y), uint8_t(flag)};
    return true;
}

int write_recording(const CommandLine& args) {
    const char* name = args.names[0].c_str();
    // The samples' file, when they come from one, is not to be written over.
    replace_note_input("/dev/stdin");
    std::vector<PenRecord> samples;
    std::string line;
    long line_number = 0;
    for (int c = std::getchar();; c = std::getchar()) {
        if (c != '\n' && c != EOF) {
            line += char(c);
            if (c == '\0' || line.size() > 200) {
                std::fprintf(stderr, "penwrite: line %ld is not a sample\n", line_number + 1);
                return 1;
            }
            continue;
        }
        ++line_number;
        const size_t start = line.find_first_not_of(" \t\r");
        if (start != std::string::npos && line[start] != '#') {
            PenRecord r;
            if (!parse_sample(line, r)) {
                std::fprintf(stderr, "penwrite: line %ld is not \"x y flag\": %s\n", line_number,
                             shown_name(line).c_str());
                return 1;
            }
            if (samples.size() >= size_t{PEN_RECORD_MAX}) {
                std::fprintf(stderr, "penwrite: more than %d samples\n", PEN_RECORD_MAX);
                return 1;
            }
            samples.push_back(r);
        }
        line.clear();
        if (c == EOF) break;
    }
    if (std::ferror(stdin)) {
        std::fprintf(stderr, "penwrite: cannot read the samples: %s\n", std::strerror(errno));
        return 1;
    }
    const char* slash = std::strrchr(name, '/');
    pen_recording_set(slash ? slash + 1 : name, samples.data(), samples.size());
    if (save_pen_file(name) != 0) {
        std::fprintf(stderr, "penwrite: cannot write %s: %s\n", shown_name(name).c_str(),
                     replace_failure(errno).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, USAGE, write_recording);
}
