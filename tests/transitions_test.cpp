// Screen transitions and effects: fan wipes and row dissolves frame by frame, restore_row,
// mosaics, shifts and the random jitters (replayed from the same draws).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/raster/transitions.h"
#include "platform/inspect.h"
#include "support/back_buffer.h"
#include "support/display_fixture.h"

namespace {

constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();

// Every presented frame, as the retrace finds it in video memory: the first, the last two, and
// which rows changed from one frame to the next.
struct Frames {
    int count = 0;
    Buffer first, before_last, last;
    std::vector<std::vector<int32_t>> changed_rows;
};

void on_retrace(void* user, uint64_t) {
    auto& f = *static_cast<Frames*>(user);
    Buffer now = pc::scan_out().pixels;
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < screen.height; ++y) {
        const size_t at = size_t(screen.rows[y]);
        if (std::memcmp(now.data() + at, f.last.data() + at, size_t(screen.width)) != 0) {
            rows.push_back(y);
        }
    }
    f.changed_rows.push_back(rows);
    if (f.count++ == 0) f.first = now;
    f.before_last = std::move(f.last);
    f.last = std::move(now);
}

class TransitionsTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Different non-zero colours everywhere, in the back buffer and the backdrop alike.
        fill_pattern(screen.back, 0);
        fill_pattern(screen.backdrop, 100);
        before_ = back_copy();
        backdrop_.assign(screen.backdrop, screen.backdrop + screen.size);
    }
    // Runs a transition and records every frame it presents; the picture before it is on the
    // screen when it starts.
    Frames run(const std::function<void()>& transition) {
        present();
        Frames f;
        f.last = pc::scan_out().pixels;
        int windows = pc::counters().vbe_set_window;
        pc::set_retrace_observer(on_retrace, &f);
        transition();
        pc::set_retrace_observer(nullptr, nullptr);
        // Each present of a 640 x 480 frame selects banks 0 to 4 once.
        presents_by_bank_switches_ = (pc::counters().vbe_set_window - windows) / 5;
        return f;
    }
    Buffer black() const { return Buffer(size_t(screen.size), 0); }
    Buffer before_, backdrop_;
    int presents_by_bank_switches_ = 0;
};

// A picture with the pixels of the top row (or the left column) taken from `from`.
Buffer with_row0(Buffer b, const Buffer& from) {
    for (int32_t x = 0; x < screen.width; ++x) at(b, x, 0) = from[size_t(screen.rows[0] + x)];
    return b;
}
Buffer with_column0(Buffer b, const Buffer& from) {
    for (int32_t y = 0; y < screen.height; ++y) at(b, 0, y) = from[size_t(screen.rows[y])];
    return b;
}

// Pixels where two frames differ, all on the top row (or all on the left column), and at least
// one of them.
::testing::AssertionResult differ_only_on(const Buffer& a, const Buffer& b, bool row0) {
    int differing = 0;
    for (int32_t y = 0; y < screen.height; ++y) {
        for (int32_t x = 0; x < screen.width; ++x) {
            if (at(a.data(), x, y) == at(b.data(), x, y)) continue;
            ++differing;
            if ((row0 && y != 0) || (!row0 && x != 0)) {
                return ::testing::AssertionFailure()
                       << "differs off the line at " << x << ", " << y;
            }
        }
    }
    if (differing == 0) return ::testing::AssertionFailure() << "the frames are the same";
    return ::testing::AssertionSuccess();
}

struct FanCase {
    const char* name;
    void (*run)();
    bool reveal;
    bool clockwise;  // first line the top row and last the left column; else the other way
};

TEST_F(TransitionsTest, FanWipes) {
    const FanCase cases[] = {
        {"fan_black_clockwise", fan_black_clockwise, false, true},
        {"fan_black_anticlockwise", fan_black_anticlockwise, false, false},
        {"fan_reveal_clockwise", fan_reveal_clockwise, true, true},
        {"fan_reveal_anticlockwise", fan_reveal_anticlockwise, true, false},
    };
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(screen.back, before_.data(), before_.size());
        Frames f = run(c.run);
        const Buffer end = c.reveal ? backdrop_ : black();
        EXPECT_TRUE(same_pixels(end, screen.back));
        EXPECT_EQ(f.count, 640 + 480);
        EXPECT_EQ(presents_by_bank_switches_, 640 + 480);
        // The first line alone, on the picture before.
        const Buffer first = c.clockwise ? with_row0(before_, end) : with_column0(before_, end);
        EXPECT_TRUE(same_pixels(first, f.first.data()));
        // The last line finishes the picture.
        EXPECT_TRUE(same_pixels(end, f.last.data()));
        EXPECT_TRUE(differ_only_on(f.before_last, f.last, !c.clockwise));
    }
}

TEST_F(TransitionsTest, RowDissolves) {
    for (bool reveal : {false, true}) {
        SCOPED_TRACE(reveal ? "dissolve_rows_reveal" : "dissolve_rows_black");
        std::memcpy(screen.back, before_.data(), before_.size());
        Frames f = run(reveal ? dissolve_rows_reveal : dissolve_rows_black);
        EXPECT_TRUE(same_pixels(reveal ? backdrop_ : black(), screen.back));
        EXPECT_EQ(f.count, 480);
        EXPECT_EQ(presents_by_bank_switches_, 480);
        // Each frame changes exactly one row, and every row comes up once.
        std::set<int32_t> rows;
        for (const auto& changed : f.changed_rows) {
            ASSERT_EQ(changed.size(), 1u);
            rows.insert(changed[0]);
        }
        EXPECT_EQ(rows.size(), 480u);
        EXPECT_EQ(*rows.begin(), 0);
        EXPECT_EQ(*rows.rbegin(), 479);
    }
}

TEST_F(TransitionsTest, RestoreRow) {
    for (int32_t y : {0, 17, 479}) {
        std::memcpy(screen.back, before_.data(), before_.size());
        restore_row(y);
        Buffer want = before_;
        std::memcpy(want.data() + screen.rows[y], backdrop_.data() + screen.rows[y], 640);
        EXPECT_TRUE(same_pixels(want, screen.back)) << y;
    }
    std::memcpy(screen.back, before_.data(), before_.size());
    for (int32_t y : {-1, 480, MIN, MAX}) {
        restore_row(y);  // off the screen: ignored
        EXPECT_TRUE(same_pixels(before_, screen.back)) << y;
    }
}

TEST_F(TransitionsTest, MosaicSquaresTakeTheirCornerColour) {
    for (int32_t block : {16, 7, 2, 3, 1000, MAX}) {
        SCOPED_TRACE(block);
        std::memcpy(screen.back, before_.data(), before_.size());
        mosaic_from_backdrop(block);
        Buffer want(before_.size());
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                at(want, x, y) = at(backdrop_.data(), x / block * block, y / block * block);
            }
        }
        EXPECT_TRUE(same_pixels(want, screen.back));
    }
    // Block 7: 92 x 69 squares, the last column 3 pixels wide and the last row 4 high.
    std::memcpy(screen.back, before_.data(), before_.size());
    mosaic_from_backdrop(7);
    const uint8_t last = at(backdrop_.data(), 91 * 7, 68 * 7);
    for (int32_t y = 476; y < 480; ++y) {
        for (int32_t x = 637; x < 640; ++x) EXPECT_EQ(at(screen.back, x, y), last) << x << "," << y;
    }
    EXPECT_NE(at(screen.back, 636, 479), last);
    EXPECT_NE(at(screen.back, 639, 475), last);
}

TEST_F(TransitionsTest, MosaicOfBlockOneIsTheBackdropAndOfLessNothing) {
    mosaic_from_backdrop(1);
    EXPECT_TRUE(same_pixels(backdrop_, screen.back));
    for (int32_t block : {0, -3, MIN}) {
        std::memcpy(screen.back, before_.data(), before_.size());
        mosaic_from_backdrop(block);
        EXPECT_TRUE(same_pixels(before_, screen.back)) << block;
    }
}

// The shifts as stated pixel by pixel: a line off the screen is left alone, a distance past
// the line's length counts as the length.
enum class Shift { row_left, row_right, column_up, column_down };

void model_shift(Buffer& b, Shift s, int32_t line, int32_t n) {
    const bool row = s == Shift::row_left || s == Shift::row_right;
    const int32_t length = row ? screen.width : screen.height;
    const int32_t lines = row ? screen.height : screen.width;
    if (n <= 0 || line < 0 || line >= lines) return;
    if (n > length) n = length;
    std::vector<uint8_t> old(static_cast<size_t>(length)), now(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) old[i] = row ? at(b, i, line) : at(b, line, i);
    const bool towards_zero = s == Shift::row_left || s == Shift::column_up;
    for (int32_t i = 0; i < length; ++i) {
        if (towards_zero) {
            now[i] = i < length - n ? old[i + n] : 0;
        } else {
            now[i] = i >= n ? old[i - n] : 0;
        }
    }
    for (int32_t i = 0; i < length; ++i) (row ? at(b, i, line) : at(b, line, i)) = now[i];
}

void library_shift(Shift s, int32_t line, int32_t n) {
    switch (s) {
        case Shift::row_left:
            return shift_row_left(line, n);
        case Shift::row_right:
            return shift_row_right(line, n);
        case Shift::column_up:
            return shift_column_up(line, n);
        case Shift::column_down:
            return shift_column_down(line, n);
    }
}

TEST_F(TransitionsTest, Shifts) {
    struct Case {
        int32_t line, n;
    };
    const Case rows[] = {{0, 1},    {5, 2},   {479, 3},  {10, 639}, {11, 640}, {12, 647},
                         {13, MAX}, {14, 0},  {15, -4},  {16, MIN}, {-1, 2},   {480, 2},
                         {MIN, 1},  {MAX, 1}, {200, 17}, {201, 320}};
    const Case columns[] = {{0, 1},    {5, 2},   {639, 3},  {10, 479}, {11, 480}, {12, 481},
                            {13, MAX}, {14, 0},  {15, -4},  {16, MIN}, {-1, 2},   {640, 2},
                            {MIN, 1},  {MAX, 1}, {300, 17}, {301, 240}};
    for (Shift s : {Shift::row_left, Shift::row_right, Shift::column_up, Shift::column_down}) {
        const bool row = s == Shift::row_left || s == Shift::row_right;
        for (const Case& c : row ? std::vector<Case>(std::begin(rows), std::end(rows))
                                 : std::vector<Case>(std::begin(columns), std::end(columns))) {
            std::memcpy(screen.back, before_.data(), before_.size());
            library_shift(s, c.line, c.n);
            Buffer want = before_;
            model_shift(want, s, c.line, c.n);
            EXPECT_TRUE(same_pixels(want, screen.back))
                << "shift " << int(s) << " line " << c.line << " by " << c.n;
        }
    }
}

TEST_F(TransitionsTest, ShiftEdges) {
    const int32_t y = 33, x = 44;
    Buffer old = before_;
    shift_row_right(y, 2);
    EXPECT_EQ(at(screen.back, 0, y), 0);
    EXPECT_EQ(at(screen.back, 1, y), 0);
    EXPECT_EQ(at(screen.back, 2, y), at(old, 0, y));
    EXPECT_EQ(at(screen.back, 639, y), at(old, 637, y));  // the old last two are gone

    std::memcpy(screen.back, old.data(), old.size());
    shift_column_down(x, 1);
    EXPECT_EQ(at(screen.back, x, 0), 0);
    for (int32_t r = 1; r < 480; ++r) ASSERT_EQ(at(screen.back, x, r), at(old, x, r - 1)) << r;

    std::memcpy(screen.back, old.data(), old.size());
    shift_column_up(x, 1);
    EXPECT_EQ(at(screen.back, x, 479), 0);
    EXPECT_EQ(at(screen.back, x, 0), at(old, x, 1));

    // A whole line's length clears it.
    std::memcpy(screen.back, old.data(), old.size());
    shift_row_left(y, 640);
    for (int32_t c = 0; c < 640; ++c) ASSERT_EQ(at(screen.back, c, y), 0) << c;
}

// The jitters replayed: the same seed gives the model the same draws in the same order.
void model_jitter_screen(Buffer& b) {
    const int32_t w = screen.width, h = screen.height;
    for (int pass = 0; pass < 10; ++pass) {
        const Shift order[] = {Shift::row_left, Shift::row_right, Shift::column_up,
                               Shift::column_down};
        for (Shift s : order) {
            int32_t n = std::rand() % 3;
            bool row = s == Shift::row_left || s == Shift::row_right;
            int32_t line = std::rand() % (row ? h : w);
            model_shift(b, s, line, n);
        }
    }
}

// The lines moved (distance 1) by the model of jitter_rows or jitter_columns.
std::set<int32_t> model_jitter_lines(Buffer& b, bool rows) {
    std::set<int32_t> moved;
    for (int32_t i = 0; i < 100; ++i) {
        int32_t n = std::rand() % 2;
        model_shift(b, rows ? Shift::row_left : Shift::column_up, 2 * i, n);
        if (n) moved.insert(2 * i);
        n = std::rand() % 2;
        model_shift(b, rows ? Shift::row_right : Shift::column_down, 2 * i + 1, n);
        if (n) moved.insert(2 * i + 1);
    }
    return moved;
}

TEST_F(TransitionsTest, JitterScreenMakesItsFortyShifts) {
    for (unsigned seed : {1u, 2u, 77u}) {
        std::memcpy(screen.back, before_.data(), before_.size());
        std::srand(seed);
        jitter_screen();
        Buffer want = before_;
        std::srand(seed);
        model_jitter_screen(want);
        EXPECT_TRUE(same_pixels(want, screen.back)) << seed;
        EXPECT_FALSE(same_pixels(before_, screen.back)) << seed;
    }
}

TEST_F(TransitionsTest, JittersTouchOnlyTheFirst200Lines) {
    for (bool rows : {true, false}) {
        std::memcpy(screen.back, before_.data(), before_.size());
        std::srand(5);
        rows ? jitter_rows() : jitter_columns();
        Buffer want = before_;
        std::srand(5);
        model_jitter_lines(want, rows);
        EXPECT_TRUE(same_pixels(want, screen.back)) << rows;
        // Rows (or columns) from 200 on are as they were.
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                if ((rows ? y : x) < 200) continue;
                ASSERT_EQ(at(screen.back, x, y), at(before_.data(), x, y)) << x << "," << y;
            }
        }
    }
}

class SmallScreenTest : public TransitionsTest {
protected:
    SmallScreenTest() { mode_ = 0x13; }
};

TEST_F(SmallScreenTest, JittersReachEveryRowAndTheLeft200Columns) {
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 200);
    for (bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "jitter_rows" : "jitter_columns");
        std::set<int32_t> moved;
        for (unsigned seed = 1; seed <= 32; ++seed) {
            std::memcpy(screen.back, before_.data(), before_.size());
            std::srand(seed);
            rows ? jitter_rows() : jitter_columns();
            Buffer want = before_;
            std::srand(seed);
            std::set<int32_t> m = model_jitter_lines(want, rows);
            moved.insert(m.begin(), m.end());
            ASSERT_TRUE(same_pixels(want, screen.back)) << seed;
            if (!rows) {
                for (int32_t y = 0; y < 200; ++y) {
                    for (int32_t x = 200; x < 320; ++x) {
                        ASSERT_EQ(at(screen.back, x, y), at(before_.data(), x, y));
                    }
                }
            }
        }
        // Over the runs, every one of lines 0 to 199 has moved: all rows, the left columns.
        EXPECT_EQ(moved.size(), 200u);
    }
}

TEST_F(SmallScreenTest, FanAndDissolveOnMode13h) {
    // One present per line or row, whatever the screen size.
    std::memcpy(screen.back, before_.data(), before_.size());
    Frames f = run(fan_reveal_clockwise);
    EXPECT_EQ(f.count, 320 + 200);
    EXPECT_TRUE(same_pixels(backdrop_, screen.back));
    f = run(dissolve_rows_black);
    EXPECT_EQ(f.count, 200);
    EXPECT_TRUE(same_pixels(black(), screen.back));
}

TEST_F(TransitionsTest, NothingHappensWithoutADisplay) {
    gfx_close();
    int windows = pc::counters().vbe_set_window;
    fan_black_clockwise();
    fan_reveal_anticlockwise();
    dissolve_rows_black();
    dissolve_rows_reveal();
    restore_row(0);
    mosaic_from_backdrop(16);
    mosaic_from_backdrop(1);
    shift_row_left(0, 1);
    shift_column_down(0, 1);
    jitter_screen();
    jitter_rows();
    jitter_columns();
    EXPECT_EQ(pc::counters().vbe_set_window, windows);
}

}  // namespace
