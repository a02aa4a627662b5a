// Output files written whole beside their targets.
#include "apps/inkexport/output_file.h"
#include "platform/shown_name.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string cannot_write(const std::string& target, int why) {
    return "cannot write " + shown_name(target) + ": " + replace_failure(why);
}

}  // namespace

bool outputs_apart(const ExportOptions& options, std::string& error) {
    // The clashes are tested in turn and only the first is reported; an empty png means no second
    // output, so both of its tests are skipped.
    if (same_file(options.output, options.input)) {
        error = "the output " + shown_name(options.output) + " is the recording " +
                shown_name(options.input);
    } else if (!options.png.empty() && same_file(options.png, options.input)) {
        error =
            "--png " + shown_name(options.png) + " is the recording " + shown_name(options.input);
    } else if (!options.png.empty() && same_file(options.png, options.output)) {
        error = "--png " + shown_name(options.png) + " and the output " +
                shown_name(options.output) + " are one file";
    } else {
        return true;
    }
    return false;
}

bool output_open(OutputFile& out, const std::string& target, std::string& error) {
    // Whatever an earlier use left in `out` is closed and abandoned first, so one OutputFile can
    // serve several targets in turn.
    output_discard(out);
    if (int why = replace_begin(out, target); why != 0) {
        error = cannot_write(target, why);
        return false;
    }
    out.file = ::fdopen(out.fd, "wb");
    if (!out.file) {
        // errno is read before replace_abandon, whose own system calls could overwrite it.
        error = cannot_write(target, errno);
        replace_abandon(out);
        return false;
    }
    return true;
}

void output_close(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    out.fd = -1;  // closed with its stream
}

bool output_commit(OutputFile& out, std::string& error) {
    int why = 0;
    if (out.file) {
        // The first failure is the one reported: fclose still runs after a failed flush, to
        // release the stream, but its errno counts only when the flush succeeded.
        if (std::fflush(out.file) != 0) why = errno;
        if (std::fclose(out.file) != 0 && why == 0) why = errno;
        out.file = nullptr;
        out.fd = -1;
    }
    // A file already closed by output_close skips the block above and is still committed here.
    if (why == 0) why = replace_commit(out);
    if (why != 0) {
        error = cannot_write(out.target, why);
        output_discard(out);
        return false;
    }
    return true;
}

void output_discard(OutputFile& out) {
    // The stream goes first: it owns the descriptor, and closing it sets fd to -1 before
    // replace_abandon sees it.
    output_close(out);
    replace_abandon(out);
}
