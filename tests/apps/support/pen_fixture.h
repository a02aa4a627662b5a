// Helpers for the tests of playback, recording and the programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/files/pen_file.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

inline bool operator==(const PenRecord& a, const PenRecord& b) {
    return a.x == b.x && a.y == b.y && a.flag == b.flag;
}

// DisplayTest with a one-pixel pen of colour 15 in the sprite bank and a scratch directory as
// the working directory.
class PenTest : public DisplayTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Adds script events, their times counted from now.
    void script(const std::string& text);
    // Frames presented so far (each present in mode 101h selects five banks).
    int presents() const;
    // Reads a capture written into the scratch directory.
    pc::Frame capture(const std::string& name);
    ScratchDir* dir_ = nullptr;
};

// Writes a recording of the given samples to `name`.
void write_recording(const std::string& name, const std::vector<PenRecord>& samples);
// Runs a program of the build with the headless host and the given script; returns its exit
// status. `env` adds or replaces settings (NAME=value), INK_HOST included; `err` and `out`
// receive what it wrote on standard error and standard output.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& script, const std::vector<std::string>& env = {},
                std::string* err = nullptr, std::string* out = nullptr);

// What a program run as another user did: its exit status (128 + the signal that ended it) and
// standard error; or, where no such run can be made here, why not (`skip`).
struct OtherUserRun {
    int status = -1;
    std::string err;
    std::string skip;
};
// Runs `program` of the build in the working directory as a user who is not root: nobody when
// the test runs as root, else the test's own user. It runs from a copy of the program and its
// data files in a folder every user may enter, since the build may lie where nobody can reach.
// `env` adds settings (INK_HOST=headless is given); `limit_bytes` above 0 limits the size of
// the files it writes.
OtherUserRun run_as_other_user(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {}, long limit_bytes = 0);
