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

}  // namespace

std::vector<std::string> listed_recordings() {
    // Every name, so that the first in order are shown, whatever order the search gives.
    std::vector<char> slots;
    int32_t count = 0;
    for (int capacity = 64;; capacity *= 2) {
        slots.assign(size_t(capacity) * 13, 0);
        list_directory("*.PEN", 0, reinterpret_cast<char(*)[13]>(slots.data()), capacity, &count);
        if (count < capacity || capacity >= (1 << 20)) break;
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        const char* slot = slots.data() + 13 * size_t(i);
        names.emplace_back(slot, strnlen(slot, 13));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void show_recording_list() {
    const std::vector<std::string> names = listed_recordings();
    const int count = int(names.size());
    title_window(LEFT, TOP, RIGHT, BOTTOM, 15, 7, 8, 7, 8, TITLE.data());
    if (count == 0) {
        text_panel(LEFT + 20, BODY_TOP + 80, RIGHT - 20, BODY_TOP + 110, 8, 8, 7, NONE.data());
        return;
    }
    const int shown = count > CELLS ? CELLS - 1 : count;
    for (int i = 0; i < shown; ++i) {
        // Down each column, then on to the next, as a listing reads.
        const int32_t x = FIRST_X + CELL_WIDTH * (i / ROWS);
        const int32_t y = FIRST_Y + CELL_HEIGHT * (i % ROWS);
        draw_text(x, y, 0, 15, "%s", names[size_t(i)].c_str());
    }
    if (count > CELLS) {
        draw_text(FIRST_X + CELL_WIDTH * (COLUMNS - 1), FIRST_Y + CELL_HEIGHT * (ROWS - 1), 0, 7,
                  "...");
    }
}
