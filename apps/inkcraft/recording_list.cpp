// The panel of recordings under the "view" prompt.
#include "apps/inkcraft/recording_list.h"

#include <cstdint>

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

void show_recording_list() {
    // One name more than the cells hold tells whether all of them fit.
    char names[CELLS + 1][13];
    int32_t count = 0;
    list_directory("*.PEN", 0, names, CELLS + 1, &count);
    title_window(LEFT, TOP, RIGHT, BOTTOM, 15, 7, 8, 7, 8, TITLE.data());
    if (count == 0) {
        text_panel(LEFT + 20, BODY_TOP + 80, RIGHT - 20, BODY_TOP + 110, 8, 8, 7, NONE.data());
        return;
    }
    const int shown = count > CELLS ? CELLS - 1 : int(count);
    for (int i = 0; i < shown; ++i) {
        // Down each column, then on to the next, as a listing reads.
        const int32_t x = FIRST_X + CELL_WIDTH * (i / ROWS);
        const int32_t y = FIRST_Y + CELL_HEIGHT * (i % ROWS);
        draw_text(x, y, 0, 15, "%s", names[i]);
    }
    if (count > CELLS) {
        draw_text(FIRST_X + CELL_WIDTH * (COLUMNS - 1), FIRST_Y + CELL_HEIGHT * (ROWS - 1), 0, 7,
                  "...");
    }
}
