// The panel of recordings under the "view" prompt.
#include "apps/inkcraft/recording_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gfx/files/directory.h"
#include "gfx/raster/panels.h"
#include "gfx/text/johab.h"
#include "gfx/text/text.h"

namespace {

constexpr auto TITLE = johab("펜 파일 목록");
constexpr auto NONE = johab("펜 파일이 없습니다.");

// The panel: a title bar on rows 262-278, the body from row 280 down to 470.
constexpr int32_t LEFT = 140, RIGHT = 460, TOP = 262, BOTTOM = 470;
constexpr int32_t BODY_TOP = TOP + 18;
// Names of up to 12 characters, 96 pixels, in cells of 104 × 18.
constexpr int COLUMNS = 3, ROWS = 10;
constexpr int CELLS = COLUMNS * ROWS;
constexpr int32_t CELL_WIDTH = 104, CELL_HEIGHT = 18;
constexpr int32_t FIRST_X = LEFT + 8, FIRST_Y = BODY_TOP + 4;
// A list that was cut holds more names than the panel shows.
static_assert(RECORDINGS_LISTED_MAX > CELLS);

}  // namespace

std::vector<std::string> listed_recordings(bool* cut) {
    // Every name, so that the first in order are shown, whatever order the search gives: room
    // for as many as a DOS directory holds, in one search.
    std::vector<char> slots(size_t{RECORDINGS_LISTED_MAX} * 13, 0);
    int32_t count = 0;
    const bool stopped_short = list_directory(
        "*.PEN", 0, reinterpret_cast<char(*)[13]>(slots.data()), RECORDINGS_LISTED_MAX, &count);
    if (cut) *cut = stopped_short;
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        const char* slot = slots.data() + 13 * size_t(i);
        names.emplace_back(slot, strnlen(slot, 13));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void show_recording_list() {
    bool cut = false;
    const std::vector<std::string> names = listed_recordings(&cut);
    const int count = int(names.size());
    const bool more = count > CELLS || cut;
    title_window(LEFT, TOP, RIGHT, BOTTOM, 15, 7, 8, 7, 8, TITLE.data());
    if (count == 0) {
        text_panel(LEFT + 20, BODY_TOP + 80, RIGHT - 20, BODY_TOP + 110, 8, 8, 7, NONE.data());
        return;
    }
    const int shown = more ? CELLS - 1 : count;
    for (int i = 0; i < shown; ++i) {
        // Down each column, then on to the next, as a listing reads.
        const int32_t x = FIRST_X + CELL_WIDTH * (i / ROWS);
        const int32_t y = FIRST_Y + CELL_HEIGHT * (i % ROWS);
        draw_text(x, y, 0, 15, "%s", names[size_t(i)].c_str());
    }
    if (more) {
        draw_text(FIRST_X + CELL_WIDTH * (COLUMNS - 1), FIRST_Y + CELL_HEIGHT * (ROWS - 1), 0, 7,
                  "...");
    }
}
