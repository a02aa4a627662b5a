// The last failure's message and the hook for the library's own lines.
#include "gfx/error.h"

#include <cerrno>
#include <cstdio>

namespace {

std::string last_error;
GfxMessageHook message_hook = nullptr;
void* message_user = nullptr;

}  // namespace

const char* gfx_error() {
    return last_error.c_str();
}

void gfx_set_error(const std::string& message) {
    last_error = message;
}

void gfx_clear_error() {
    last_error.clear();
}

void set_gfx_message_hook(GfxMessageHook hook, void* user) {
    message_hook = hook;
    message_user = hook ? user : nullptr;
}

void gfx_message(GfxMessageStream stream, const std::string& line) {
    // Saying a line never changes the errno a caller is about to report.
    const int error = errno;
    if (message_hook) {
        message_hook(stream, line.c_str(), message_user);
    } else {
        gfx_print_message(stream, line.c_str());
    }
    errno = error;
}

void gfx_print_message(GfxMessageStream stream, const char* line) {
    if (stream == GfxMessageStream::output) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line);
    }
}
