// The exporter in the page: its option table for the page's export options; each new percentage of
// its progress goes to the page's Module.onExportProgress, and now and then the export yields so
// that the page can draw it and take a click on its cancel button, which asks the machine to close
// as a signal would (every program's ink_close): the export ends at its next frame, writing
// nothing.
#include <emscripten.h>
#include <sys/stat.h>

#include <string>

#include "apps/inkexport/options.h"
#include "apps/inkexport/progress.h"

namespace {

// How long the export runs between yields: often enough for a bar that moves smoothly and a
// cancel that is felt at once, seldom enough that the browser's least wait (4 ms a yield)
// costs little.
constexpr double YIELD_EVERY_MS = 50;
double last_yield_ms = 0;

// clang-format off
EM_JS(void, tell_page, (int percent), {
    if (Module.onExportProgress) Module.onExportProgress(percent);
});
// clang-format on

// The page's C library starts with a umask that leaves new files no permissions at all, and
// the exporter's output is written beside its name and then renamed: new files get the usual.
[[maybe_unused]] const bool usual_umask = (::umask(022), true);

}  // namespace

ProgressBar progress_for_stderr() {
    ProgressBar bar;
    bar.on = true;
    return bar;
}

void progress_update(ProgressBar& bar, double fraction) {
    const int percent = progress_step(bar, fraction);
    if (percent < 0) return;
    tell_page(percent);
    const double now = emscripten_get_now();
    if (now - last_yield_ms < YIELD_EVERY_MS) return;
    emscripten_sleep(0);
    last_yield_ms = emscripten_get_now();
}

void progress_clear(ProgressBar& bar) {
    bar.shown = -1;
}

// The option table as JSON (export_options_json), from which the page makes the command line
// of its export options.
extern "C" EMSCRIPTEN_KEEPALIVE const char* inkexport_options() {
    static const std::string json = export_options_json();
    return json.c_str();
}
