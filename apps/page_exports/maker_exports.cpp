// What the maker's page asks of inkcraft: whether it records now, so that the page shows the
// buttons a screen without a keyboard or a mouse needs then ("q" and clear); and the name a
// file added to the page is kept under, by the rule the maker saves by.
#include <emscripten.h>

#include <string>
#include <vector>

#include "apps/pen/pen.h"
#include "apps/pen/typed_name.h"

extern "C" EMSCRIPTEN_KEEPALIVE int ink_recording() {
    return pen_recording() ? 1 : 0;
}

// saving_name_among `typed` and the recordings `names`, one a line: the recording of that name
// whatever its case, else `typed`; empty when several differ from it only in case.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ink_saving_name(const char* typed, const char* names) {
    static std::string chosen;
    std::vector<std::string> list;
    std::string name;
    for (const char* p = names ? names : ""; *p; ++p) {
        if (*p == '\n') {
            list.push_back(name);
            name.clear();
        } else {
            name += *p;
        }
    }
    if (!name.empty()) list.push_back(name);
    chosen = saving_name_among(typed, list);
    return chosen.c_str();
}
