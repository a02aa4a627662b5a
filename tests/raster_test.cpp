// Pixels, spans, rectangles, lines and hit tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/raster/primitives.h"
#include "support/back_buffer.h"
#include "support/display_fixture.h"

namespace {

constexpr int32_t W = 640, H = 480;
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();

// An inclusive pixel rectangle; empty when left > right.
struct Area {
    int32_t left, top, right, bottom;
};
constexpr Area NOTHING{0, 0, -1, -1};

class RasterTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(screen.width, W);
        ASSERT_EQ(screen.height, H);
        fill_pattern(screen.back, 0);
        before_ = back_copy();
    }
    void restore() { std::memcpy(screen.back, before_.data(), before_.size()); }
    // The picture before, with `area` set to `colour`.
    Buffer filled(Area area, uint8_t colour) const {
        Buffer b = before_;
        for (int32_t y = area.top; y <= area.bottom; ++y)
            for (int32_t x = area.left; x <= area.right; ++x) at(b, x, y) = colour;
        return b;
    }
    // The picture before, with `area` darkened once.
    Buffer darkened(Area area) const {
        Buffer b = before_;
        for (int32_t y = area.top; y <= area.bottom; ++y)
            for (int32_t x = area.left; x <= area.right; ++x)
                at(b, x, y) = darken_table[at(b, x, y)];
        return b;
    }
    Buffer before_;
};

// --- put_pixel and darken_pixel ---------------------------------------------------------------

struct PointCase {
    int32_t x, y;
    bool on_screen;
};
const PointCase point_cases[] = {
    {0, 0, true},    {W - 1, H - 1, true}, {W - 1, 0, true},  {0, H - 1, true}, {320, 240, true},
    {W, 0, false},   {-1, 0, false},       {0, H, false},     {0, -1, false},   {W, H, false},
    {MIN, 0, false}, {0, MAX, false},      {MAX, MIN, false},
};

TEST_F(RasterTest, PutPixelDrawsOnlyOnScreenPixels) {
    for (const PointCase& p : point_cases) {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
        restore();
        put_pixel(p.x, p.y, 0x1234);  // only the low 8 bits count
        EXPECT_TRUE(
            same_pixels(p.on_screen ? filled({p.x, p.y, p.x, p.y}, 0x34) : before_, screen.back));
    }
}

TEST_F(RasterTest, PutPixelAtTheLastPixelSetsTheLastByte) {
    put_pixel(W - 1, H - 1, 200);
    EXPECT_EQ(screen.back[screen.size - 1], 200);
}

TEST_F(RasterTest, DarkenPixelAcceptsExactlyThePixelsPutPixelAccepts) {
    for (const PointCase& p : point_cases) {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
        restore();
        darken_pixel(p.x, p.y);
        EXPECT_TRUE(
            same_pixels(p.on_screen ? darkened({p.x, p.y, p.x, p.y}) : before_, screen.back));
    }
}

// --- hline, vline, fill_rect, fill_box --------------------------------------------------------

struct SpanCase {
    int32_t a1, a2, at;  // the two ends and the row (hline) or column (vline)
    int32_t lo, hi;      // pixels drawn along the span; none when lo > hi
};

TEST_F(RasterTest, HlineClipsExactlyToTheScreen) {
    const SpanCase cases[] = {
        {2, 5, 10, 2, 5},       {5, 2, 10, 2, 5},
        {-5, 3, 10, 0, 3},      {630, 700, 10, 630, 639},
        {-10, 700, 10, 0, 639}, {0, 9, -1, 0, -1},
        {0, 9, H, 0, -1},       {-10, -1, 10, 0, -1},
        {W, W + 5, 10, 0, -1},  {W - 1, W - 1, 0, 639, 639},
        {0, 0, H - 1, 0, 0},    {-1, -1, 5, 0, -1},
        {MIN, MAX, 5, 0, 639},  {MAX, MIN, 5, 0, 639},
        {3, 3, MIN, 0, -1},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "hline(" << c.a1 << ", " << c.a2 << ", " << c.at << ")");
        restore();
        hline(c.a1, c.a2, c.at, 0x1FE);
        EXPECT_TRUE(same_pixels(c.lo <= c.hi ? filled({c.lo, c.at, c.hi, c.at}, 0xFE) : before_,
                                screen.back));
    }
}

TEST_F(RasterTest, VlineSkipsRowsOffTheScreen) {
    const SpanCase cases[] = {
        {-10, 5, 10, 0, 5},      {470, 500, 10, 470, 479},  {0, 9, -1, 0, -1},
        {0, 9, W, 0, -1},        {9, 0, 10, 0, 9},          {-5, -1, 10, 0, -1},
        {H, H + 10, 10, 0, -1},  {0, H - 1, W - 1, 0, 479}, {7, 7, 0, 7, 7},
        {MIN, MAX, 300, 0, 479}, {5, 6, MAX, 0, -1},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "vline(" << c.at << ", " << c.a1 << ", " << c.a2 << ")");
        restore();
        vline(c.at, c.a1, c.a2, 9);
        EXPECT_TRUE(
            same_pixels(c.lo <= c.hi ? filled({c.at, c.lo, c.at, c.hi}, 9) : before_, screen.back));
    }
}

struct RectCase {
    int32_t a, b, c, d;  // the four arguments after which the operation is called
    Area drawn;
};

TEST_F(RasterTest, FillRectOrdersCornersAndClipsExactly) {
    const RectCase cases[] = {
        {10, 10, 5, 5, {5, 5, 10, 10}}, {5, 5, 10, 10, {5, 5, 10, 10}},
        {-3, 0, 2, 4, {0, 0, 2, 4}},    {635, 0, 700, 3, {635, 0, 639, 3}},
        {0, -5, 3, 2, {0, 0, 3, 2}},    {0, 470, 3, 490, {0, 470, 3, 479}},
        {-9, -9, -1, 100, NOTHING},     {W, 0, W + 9, 100, NOTHING},
        {0, -9, 100, -1, NOTHING},      {0, H, 100, H + 9, NOTHING},
        {7, 7, 7, 7, {7, 7, 7, 7}},     {MIN, MIN, MAX, MAX, {0, 0, W - 1, H - 1}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fill_rect(" << c.a << ", " << c.b << ", " << c.c << ", " << c.d << ")");
        restore();
        fill_rect(c.a, c.b, c.c, c.d, 3);
        EXPECT_TRUE(same_pixels(filled(c.drawn, 3), screen.back));
    }
}

TEST_F(RasterTest, FillBoxTakesCountsAndTestsEachPixel) {
    const RectCase cases[] = {
        {-2, -2, 4, 4, {0, 0, 1, 1}},
        {10, 20, 3, 2, {10, 20, 12, 21}},
        {10, 10, 0, 5, NOTHING},
        {10, 10, 5, 0, NOTHING},
        {10, 10, -3, 5, NOTHING},
        {10, 10, 5, -3, NOTHING},
        {636, 476, 10, 10, {636, 476, 639, 479}},
        {W, 0, 5, 5, NOTHING},
        {-5, 0, 5, 5, NOTHING},
        {0, -5, 5, 5, NOTHING},
        {0, H, 5, 5, NOTHING},
        {10, 10, 1, 1, {10, 10, 10, 10}},
        {MAX - 1, 0, 10, 10, NOTHING},
        {-10, -10, MAX, MAX, {0, 0, W - 1, H - 1}},
        {MIN, MIN, MAX, MAX, NOTHING},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fill_box(" << c.a << ", " << c.b << ", " << c.c << ", " << c.d << ")");
        restore();
        fill_box(c.a, c.b, c.c, c.d, 0);
        EXPECT_TRUE(same_pixels(filled(c.drawn, 0), screen.back));
    }
}

TEST_F(RasterTest, DarkenRectKeepsCornerOrderAndDarkensEachPixelOnce) {
    const RectCase cases[] = {
        {10, 10, 5, 5, NOTHING},
        {5, 5, 5, 5, {5, 5, 5, 5}},
        {5, 5, 10, 4, NOTHING},
        {5, 5, 4, 10, NOTHING},
        {20, 30, 40, 35, {20, 30, 40, 35}},
        {-3, -3, 2, 2, {0, 0, 2, 2}},
        {630, 470, 700, 500, {630, 470, 639, 479}},
        {-9, 0, -1, 9, NOTHING},
        {W, 0, W + 9, 9, NOTHING},
        {0, H, 9, H + 9, NOTHING},
        {MIN, MIN, MAX, MAX, {0, 0, W - 1, H - 1}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "darken_rect(" << c.a << ", " << c.b << ", " << c.c << ", " << c.d << ")");
        restore();
        darken_rect(c.a, c.b, c.c, c.d);
        EXPECT_TRUE(same_pixels(darkened(c.drawn), screen.back));
    }
}

// --- Lines ------------------------------------------------------------------------------------

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

// The line walker exactly as the system defines it, without clipping: every pixel of the walk
// in walk order, in 64-bit coordinates.
std::vector<std::pair<int64_t, int64_t>> walk(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t ystep = y1 > y2 ? -1 : 1;
    const int64_t nx = x2 - x1 + 1, ny = (y1 > y2 ? y1 - y2 : y2 - y1) + 1;
    const bool x_major = nx >= ny;
    const int64_t major = x_major ? nx : ny, minor = x_major ? ny : nx;
    int64_t x = x1, y = y1, acc = minor;
    std::vector<std::pair<int64_t, int64_t>> out{{x, y}};
    for (int64_t i = 1; i < major; ++i) {
        if (x_major)
            ++x;
        else
            y += ystep;
        acc += minor;
        if (acc > major) {
            if (x_major)
                y += ystep;
            else
                ++x;
            acc -= major;
        }
        out.emplace_back(x, y);
    }
    return out;
}

struct LineCase {
    std::string name;
    int32_t x1, y1, x2, y2;
    Pixels pixels;  // the pixels of the line drawn at the origin
};

Pixels column(int32_t x, int32_t from, int32_t to) {
    Pixels p;
    for (int32_t y = from; y <= to; ++y) p.emplace_back(x, y);
    return p;
}

const std::vector<LineCase>& line_cases() {
    static const std::vector<LineCase> cases = [] {
        const Pixels x_major = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}};
        const Pixels shallow = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
        Pixels y_major = column(0, 0, 4);
        for (auto p : column(1, 5, 9)) y_major.push_back(p);
        const Pixels anti = {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}};
        return std::vector<LineCase>{
            {"x-major", 0, 0, 9, 1, x_major},
            {"x-major reversed", 9, 1, 0, 0, x_major},
            {"shallow", 0, 0, 4, 2, shallow},
            {"shallow reversed", 4, 2, 0, 0, shallow},
            {"shallow upwards", 0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
            {"y-major", 0, 0, 1, 9, y_major},
            {"y-major reversed", 1, 9, 0, 0, y_major},
            {"45 degrees", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
            {"45 degrees up", 5, 0, 0, 5, anti},
            {"45 degrees up reversed", 0, 5, 5, 0, anti},
            {"single pixel", 3, 5, 3, 5, {{3, 5}}},
            {"vertical upwards", 0, 9, 0, 0, column(0, 0, 9)},
            {"vertical downwards", 0, 0, 0, 9, column(0, 0, 9)},
            {"horizontal",
             7,
             2,
             0,
             2,
             {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
        };
    }();
    return cases;
}

class LineTest : public RasterTest {
protected:
    // The picture before with `pixels` (moved by dx, dy) replaced through `paint`.
    template <class Paint>
    Buffer expected(const Pixels& pixels, int32_t dx, int32_t dy, Paint paint) const {
        Buffer b = before_;
        for (auto [x, y] : pixels)
            at(b, x + dx, y + dy) = paint(at(b, x + dx, y + dy), x + dx, y + dy);
        return b;
    }
};

TEST_F(LineTest, DrawLinePlotsThePixelsOfTheWalk) {
    for (const LineCase& c : line_cases()) {
        for (auto [dx, dy] : {std::pair{0, 0}, std::pair{300, 200}}) {
            SCOPED_TRACE(testing::Message() << c.name << " at +" << dx << ",+" << dy);
            restore();
            draw_line(c.x1 + dx, c.y1 + dy, c.x2 + dx, c.y2 + dy, 0x101);
            EXPECT_TRUE(same_pixels(expected(c.pixels, dx, dy, [](uint8_t, int, int) { return 1; }),
                                    screen.back));
            // The reference walker below agrees with the table.
            Pixels walked, listed = c.pixels;
            for (auto [x, y] : walk(c.x1, c.y1, c.x2, c.y2)) walked.emplace_back(x, y);
            std::sort(walked.begin(), walked.end());
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(walked, listed);
        }
    }
}

TEST_F(LineTest, CopyLineCopiesTheWalkFromTheSource) {
    fill_pattern(screen.backdrop, 101);
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.name);
        restore();
        copy_line(c.x1 + 50, c.y1 + 60, c.x2 + 50, c.y2 + 60, screen.backdrop);
        EXPECT_TRUE(
            same_pixels(expected(c.pixels, 50, 60,
                                 [](uint8_t, int x, int y) { return at(screen.backdrop, x, y); }),
                        screen.back));
    }
}

TEST_F(LineTest, DarkenLineDarkensTheWalkOnce) {
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.name);
        restore();
        darken_line(c.x1 + 20, c.y1 + 30, c.x2 + 20, c.y2 + 30);
        EXPECT_TRUE(same_pixels(
            expected(c.pixels, 20, 30, [](uint8_t v, int, int) { return darken_table[v]; }),
            screen.back));
    }
}

// The on-screen pixels of the reference walk.
Pixels visible_walk(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    Pixels p;
    for (auto [x, y] : walk(x1, y1, x2, y2)) {
        if (x >= 0 && x < W && y >= 0 && y < H) p.emplace_back(int32_t(x), int32_t(y));
    }
    return p;
}

TEST_F(LineTest, EndsOffTheScreenWalkTheSamePixelsAndSkipTheOffScreenOnes) {
    struct Case {
        const char* name;
        int32_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"from the left", -50, 100, 60, 130},
        {"to the right", 600, 10, 700, 40},
        {"from above", 100, -80, 120, 40},
        {"to below", 200, 450, 230, 600},
        {"through all four edges", -300, -200, 940, 680},
        {"steep up through top and bottom", 310, 900, 330, -400},
        {"wholly left", -90, 10, -1, 400},
        {"wholly right", W, 0, W + 50, 479},
        {"wholly above", 0, -50, 639, -1},
        {"wholly below", 0, H, 639, H + 50},
        {"misses the corner", -20, 10, 10, -20},
        {"clips the corner", -20, 20, 20, -20},
        {"vertical from above", 5, -100, 5, 10},
        {"horizontal across", -1000, 5, 1000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restore();
        draw_line(c.x1, c.y1, c.x2, c.y2, 0);
        EXPECT_TRUE(same_pixels(expected(visible_walk(c.x1, c.y1, c.x2, c.y2), 0, 0,
                                         [](uint8_t, int, int) { return 0; }),
                                screen.back));
    }
}

TEST_F(LineTest, RandomLinesMatchTheReferenceWalk) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int32_t> near_x(-1500, W + 1500), near_y(-1500, H + 1500);
    for (int i = 0; i < 600; ++i) {
        const int32_t x1 = near_x(rng), y1 = near_y(rng), x2 = near_x(rng), y2 = near_y(rng);
        SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " - " << x2 << "," << y2);
        restore();
        darken_line(x1, y1, x2, y2);
        ASSERT_TRUE(same_pixels(expected(visible_walk(x1, y1, x2, y2), 0, 0,
                                         [](uint8_t v, int, int) { return darken_table[v]; }),
                                screen.back));
    }
}

TEST_F(LineTest, EndsAtTheLimitsOfTheCoordinateRange) {
    // Too long to walk in a test; after k major steps from the left end the minor axis has
    // moved ((k + 1) * minor - 1) / major pixels, which gives the on-screen pixels directly.
    struct Case {
        int32_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {MIN, MIN, MAX, MAX}, {MIN, MAX, MAX, MIN}, {MIN, 0, MAX, 1}, {0, MIN, 1, MAX},
        {-5, MIN, 300, MAX},  {MIN, 100, 5, 200},   {MIN, MIN, 0, 0}, {MAX, 0, 0, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        int64_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int64_t ystep = y1 > y2 ? -1 : 1;
        const int64_t nx = x2 - x1 + 1, ny = (y1 > y2 ? y1 - y2 : y2 - y1) + 1;
        const bool x_major = nx >= ny;
        const int64_t major = x_major ? nx : ny, minor = x_major ? ny : nx;
        Pixels want;
        // Every pixel on screen has its major coordinate on screen: try those steps only.
        const int64_t first = x_major ? -x1 : (ystep > 0 ? -y1 : y1 - (H - 1));
        const int64_t count = x_major ? W : H;
        for (int64_t k = std::max<int64_t>(first, 0); k < std::min(first + count, major); ++k) {
            const auto moved =
                static_cast<int64_t>(((unsigned __int128)(k + 1) * (unsigned __int128)minor - 1) /
                                     (unsigned __int128)major);
            const int64_t x = x1 + (x_major ? k : moved), y = y1 + ystep * (x_major ? moved : k);
            if (x >= 0 && x < W && y >= 0 && y < H) want.emplace_back(int32_t(x), int32_t(y));
        }
        restore();
        draw_line(c.x1, c.y1, c.x2, c.y2, 0);
        EXPECT_TRUE(
            same_pixels(expected(want, 0, 0, [](uint8_t, int, int) { return 0; }), screen.back));
    }
}

// --- Hit tests --------------------------------------------------------------------------------

TEST(HitTest, RectsOverlapWithInclusiveEdges) {
    struct Case {
        int32_t r1[4], r2[4];
        int overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, 1},  // shared corner pixel
        {{0, 0, 10, 10}, {11, 0, 20, 10}, 0},   // neighbours to the right
        {{0, 0, 10, 10}, {0, 11, 10, 20}, 0},   // neighbours below
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 1},   // shared right edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, 1},   // shared bottom edge
        {{0, 0, 10, 10}, {-5, -5, 0, 0}, 1},    // shared top-left corner
        {{0, 0, 10, 10}, {-5, -5, -1, 20}, 0},  // left of it
        {{0, 0, 10, 10}, {0, -9, 10, -1}, 0},   // above it
        {{0, 0, 10, 10}, {3, 3, 4, 4}, 1},      // inside
        {{3, 3, 4, 4}, {0, 0, 10, 10}, 1},      // around it
        {{10, 10, 0, 0}, {20, 20, 10, 10}, 1},  // corners given the other way round
        {{10, 0, 0, 10}, {20, 10, 11, 0}, 0},  {{5, 5, 5, 5}, {5, 5, 5, 5}, 1},  // single pixels
        {{5, 5, 5, 5}, {6, 5, 6, 5}, 0},       {{MIN, MIN, MAX, MAX}, {0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        const auto& a = c.r1;
        const auto& b = c.r2;
        SCOPED_TRACE(testing::Message()
                     << a[0] << "," << a[1] << "," << a[2] << "," << a[3] << " / " << b[0] << ","
                     << b[1] << "," << b[2] << "," << b[3]);
        EXPECT_EQ(rects_overlap(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]), c.overlap);
        EXPECT_EQ(rects_overlap(b[0], b[1], b[2], b[3], a[0], a[1], a[2], a[3]), c.overlap);
    }
}

TEST(HitTest, PointInRectIncludesTheBorder) {
    struct Case {
        int32_t px, py, x1, y1, x2, y2;
        int inside;
    };
    const Case cases[] = {
        {200, 150, 200, 150, 400, 180, 1},
        {400, 180, 400, 180, 200, 150, 1},
        {401, 160, 200, 150, 400, 180, 0},
        {199, 160, 200, 150, 400, 180, 0},
        {300, 149, 200, 150, 400, 180, 0},
        {300, 181, 200, 150, 400, 180, 0},
        {400, 150, 200, 150, 400, 180, 1},
        {200, 180, 200, 180, 400, 150, 1},
        {300, 160, 400, 180, 200, 150, 1},
        {5, 5, 5, 5, 5, 5, 1},
        {5, 6, 5, 5, 5, 5, 0},
        {MIN, MAX, MIN, MIN, MAX, MAX, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.px << ", " << c.py << ") in " << c.x1 << ","
                                        << c.y1 << "," << c.x2 << "," << c.y2);
        EXPECT_EQ(point_in_rect(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.inside);
    }
}

}  // namespace
