// A file written under a temporary name beside its target and renamed over the target only when
// it is complete, so that a failed or interrupted export leaves nothing half-written.
#pragma once

#include <cstdio>
#include <string>

#include "apps/inkexport/options.h"
#include "platform/replace_file.h"

// target, temp: the name it is written under until output_commit.
struct OutputFile : ReplaceFile {
    std::FILE* file = nullptr;  // open for writing until output_commit or output_close
};

// Refuses outputs that would overwrite what the export reads or writes: an output that is the
// input, or the two outputs one file (also through another path or a link). False, with a
// one-line reason in `error`.
bool outputs_apart(const ExportOptions& options, std::string& error);
// Creates the temporary file in the target's directory, as writing the target itself would
// (refused where that would fail), with the mode of the file it replaces. False, with a
// one-line reason in `error`, when it cannot be created or the target exists and is not a
// regular file.
bool output_open(OutputFile& out, const std::string& target, std::string& error);
// Closes the stream (for writers that reopen the temporary file by name).
void output_close(OutputFile& out);
// Flushes the file to disk (also one closed and written by name) and renames it over the target.
// False, with the reason, on failure; the temporary file is then removed.
bool output_commit(OutputFile& out, std::string& error);
// Closes and removes the temporary file; the target is left as it was.
void output_discard(OutputFile& out);
